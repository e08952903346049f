// The root: the start-up gate, the router and the six routes (the home page loaded with the entry, the
// others on first use). While the view lock covers the screen,
// nothing under it is rendered, so nothing behind the lock can be reached.

import { lazy, Suspense, type ReactNode } from 'react';
import { BrowserRouter, Route, Routes } from 'react-router';
import { DatabaseGate } from './components/DatabaseGate';
import { AppLayout } from './components/AppLayout';
import { LockScreen } from './components/LockScreen';
import { isViewLocked, useUiSettingsStore } from './backup/uiSettingsStore';
import { TutorialGate } from './help/TutorialDialog';
// The first screen is in the entry bundle: a lazy one would add the fallback's wait before the rows.
import HomePage from './pages/HomePage';

const NewCasePage = lazy(() => import('./pages/NewCasePage'));
const CaseStatePage = lazy(() => import('./pages/CaseStatePage'));
const DocumentsPage = lazy(() => import('./pages/DocumentsPage'));
const AllDocumentsPage = lazy(() => import('./pages/AllDocumentsPage'));
const PrintSnapshotPage = lazy(() => import('./pages/PrintSnapshotPage'));

function ScreenLoading() {
  return <div className="flex min-h-screen items-center justify-center text-ink-soft">טוען…</div>;
}

export function AppRoutes() {
  return (
    <Suspense fallback={<ScreenLoading />}>
      <Routes>
        <Route path="/" element={<AppLayout><HomePage /></AppLayout>} />
        <Route path="/new" element={<AppLayout><NewCasePage /></AppLayout>} />
        <Route path="/case/:caseId" element={<AppLayout><CaseStatePage /></AppLayout>} />
        <Route path="/documents" element={<AppLayout><AllDocumentsPage /></AppLayout>} />
        <Route path="/case/:caseId/documents" element={<AppLayout><DocumentsPage /></AppLayout>} />
        <Route path="/case/:caseId/print" element={<PrintSnapshotPage />} />
      </Routes>
    </Suspense>
  );
}

export interface AppFrameProps {
  /** The view is locked: a PIN is set and it has not been entered in this session. */
  locked: boolean;
  lockScreen?: ReactNode;
  /** Shown over the screens only while the view is not locked (the tutorial). */
  overlay?: ReactNode;
  children: ReactNode;
}

/** The lock screen replaces the screens instead of covering them, so nothing under it is focusable. */
export function AppFrame({ locked, lockScreen, overlay, children }: AppFrameProps) {
  return (
    <div dir="rtl" lang="he" className="min-h-full">
      {locked ? lockScreen : children}
      {!locked && overlay}
    </div>
  );
}

export default function App() {
  const locked = useUiSettingsStore(isViewLocked);
  return (
    <DatabaseGate>
      <BrowserRouter>
        <AppFrame locked={locked} lockScreen={<LockScreen />} overlay={<TutorialGate />}>
          <AppRoutes />
        </AppFrame>
      </BrowserRouter>
    </DatabaseGate>
  );
}
