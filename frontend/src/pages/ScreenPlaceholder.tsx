import type { ReactNode } from 'react';
import { BackLink } from '../components/BackButton';

/** What a screen that is not part of the program yet shows in its place. */
export function ScreenPlaceholder({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <main className="mx-auto max-w-3xl p-6">
      <BackLink to="/">לרשימת ההליכים</BackLink>
      <h1 className="mt-3 text-2xl font-bold">{title}</h1>
      <p className="mt-2 text-ink-soft">המסך הזה עדיין לא זמין בגרסה זו.</p>
      {children}
    </main>
  );
}

export function CaseNotFound() {
  return (
    <main className="mx-auto max-w-3xl p-6">
      <h1 className="text-2xl font-bold">ההליך לא נמצא</h1>
      <p className="mt-2 text-ink-soft">ייתכן שההליך נמחק או שהכתובת שגויה.</p>
      <div className="mt-4">
        <BackLink to="/">לרשימת ההליכים</BackLink>
      </div>
    </main>
  );
}
