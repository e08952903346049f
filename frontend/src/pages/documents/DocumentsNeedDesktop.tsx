// The documents pages in a browser: PDF files are kept by the desktop program only, so these pages say
// so at once, with a way back, instead of offering a file picker that cannot store anything.

import { Link } from 'react-router';

export const BROWSER_MODE_TEXT =
  'מסמכי PDF נשמרים בתוכנה המותקנת במחשב בלבד, ושם גם מוסיפים ומציגים אותם. בדפדפן נשמרים ההליכים והאירועים, בלי מסמכים.';

export function DocumentsNeedDesktop({ title, back }: { title: string; back: { to: string; label: string } }) {
  return (
    <main className="flex min-h-[60vh] items-center justify-center p-6">
      <div className="max-w-md space-y-3 rounded-lg border border-line bg-surface p-5 text-center">
        <h1 className="text-lg font-bold">{title}</h1>
        <p className="text-sm text-ink">{BROWSER_MODE_TEXT}</p>
        <Link to={back.to} className="inline-block rounded-sm text-sm font-medium text-accent underline-offset-2 hover:underline">
          {back.label}
        </Link>
      </div>
    </main>
  );
}
