import { BackLink } from '../components/BackButton';

/** What a case address shows when no case of that id is stored. */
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
