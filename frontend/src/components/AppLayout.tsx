// The page frame: from 64rem up a side bar beside the screen; below that the screen alone.

import { useEffect, useState, type ReactNode } from 'react';
import { Link, useLocation } from 'react-router';
import { isDesktop } from '../data/hostRuntime';
import { HelpPanel } from '../help/HelpPanel';
import { SettingsDialog } from './settings/LazySettingsDialog';
import { DocumentTextStatus } from './DocumentTextStatus';
import { focusPageHeading } from './pageFocus';

let shownPath: string | undefined;

/**
 * After a page change the keyboard goes to the new page's heading (a screen reader reads it), unless the
 * page already put it somewhere inside itself. Screens load lazily: wait a little for the heading.
 */
function useFocusOnPageChange() {
  const { pathname } = useLocation();
  useEffect(() => {
    const previous = shownPath;
    shownPath = pathname;
    if (previous === undefined || previous === pathname) return;
    let frame = 0;
    let tries = 0;
    const attempt = () => {
      const active = document.activeElement;
      const main = document.querySelector('main');
      if (main && active && active !== main && main.contains(active)) return;
      if (focusPageHeading() || ++tries > 120) return;
      frame = requestAnimationFrame(attempt);
    };
    frame = requestAnimationFrame(attempt);
    return () => cancelAnimationFrame(frame);
  }, [pathname]);
}

function NavEntry({ to, current, children }: { to: string; current: boolean; children: ReactNode }) {
  return (
    <li>
      <Link
        to={to}
        aria-current={current ? 'page' : undefined}
        className={`block rounded-md px-3 py-2 text-sm ${
          current ? 'bg-accent-soft font-semibold text-accent' : 'text-ink hover:bg-surface-sunken'
        }`}
      >
        {children}
      </Link>
    </li>
  );
}

export function SideBar() {
  const { pathname } = useLocation();
  const [helpOpen, setHelpOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const buttonClasses = 'block w-full rounded-md px-3 py-2 text-start text-sm text-ink hover:bg-surface-sunken';
  return (
    <aside className="print-hidden sticky top-0 hidden h-screen w-52 shrink-0 flex-col border-l border-line bg-surface lg:flex">
      <div className="px-5 py-5">
        <Link to="/" className="text-xl font-bold text-accent">
          Orvalin
        </Link>
      </div>
      <nav aria-label="ניווט ראשי" className="px-3">
        <ul className="space-y-1">
          <NavEntry to="/" current={pathname === '/'}>
            הליכים
          </NavEntry>
          <NavEntry to="/new" current={pathname.startsWith('/new')}>
            הליך חדש
          </NavEntry>
          {isDesktop && (
            <NavEntry to="/documents" current={pathname === '/documents'}>
              מסמכים
            </NavEntry>
          )}
        </ul>
        <div className="mt-4 space-y-1 border-t border-line-soft pt-4">
          <button type="button" className={buttonClasses} onClick={() => setHelpOpen(true)}>
            עזרה
          </button>
          <button type="button" className={buttonClasses} onClick={() => setSettingsOpen(true)}>
            הגדרות
          </button>
        </div>
      </nav>
      {helpOpen && <HelpPanel onClose={() => setHelpOpen(false)} />}
      {settingsOpen && <SettingsDialog onClose={() => setSettingsOpen(false)} />}
    </aside>
  );
}

export function AppLayout({ children }: { children: ReactNode }) {
  useFocusOnPageChange();
  return (
    <div className="flex min-h-full">
      <SideBar />
      <div className="min-w-0 flex-1">{children}</div>
      {isDesktop && <DocumentTextStatus />}
    </div>
  );
}
