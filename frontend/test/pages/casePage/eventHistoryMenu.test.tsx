// @vitest-environment jsdom
// The history's row menu as a keyboard user meets it (the menu behaviour every "⋯" menu shares), and
// the toast of a void naming what was voided, with its Undo.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { History, makeCase } from '../../domain/fixtures/directiveCase';

vi.mock('../../../src/data/hostRuntime', () => ({ isDesktop: false, invoke: vi.fn(), isAppError: () => false }));
const repository = vi.hoisted(() => ({ voidEvent: vi.fn(async (_id: string) => {}) }));
vi.mock('../../../src/data/caseRepository', () => ({ caseRepository: repository }));
const writer = vi.hoisted(() => ({ setEventStatus: vi.fn(async () => {}) }));
vi.mock('../../../src/data/storedCaseWrites', () => ({ storedWriter: writer }));

const { EventHistoryPanel } = await import('../../../src/pages/casePage/EventHistoryPanel');

afterEach(() => cleanup());

function renderHistory() {
  const history = new History();
  history.filed();
  history.add('HEARING_SCHEDULED', { id: 'hearing', occurredAt: '2026-07-01' });
  const onSaved = vi.fn();
  render(
    <MemoryRouter>
      <EventHistoryPanel state={history.state(makeCase('civil_claim'))} events={history.events} onSaved={onSaved} />
    </MemoryRouter>,
  );
  fireEvent.click(screen.getByRole('button', { name: /הצג/ }));
  return onSaved;
}

describe('the history row menu', () => {
  it('opens from Down on the first item; Down, Up, Home and End walk it round; Escape gives the keyboard back', () => {
    renderHistory();
    const button = screen.getAllByRole('button', { name: 'פעולות על האירוע' })[0]!;
    button.focus();
    fireEvent.keyDown(button, { key: 'ArrowDown' });
    const focused = () => document.activeElement?.textContent?.trim();
    expect(focused()).toBe('ערוך');
    const steps: [string, string][] = [
      ['ArrowDown', 'בטל'],
      ['ArrowDown', 'ערוך'],
      ['ArrowUp', 'בטל'],
      ['Home', 'ערוך'],
      ['End', 'בטל'],
    ];
    for (const [key, expected] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(focused(), key).toBe(expected);
    }
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
    expect(button.getAttribute('aria-expanded')).toBe('false');
  });

  it('voids at once and says in the toast what was voided, with an Undo that makes it active again', async () => {
    const onSaved = renderHistory();
    fireEvent.click(screen.getAllByRole('button', { name: 'פעולות על האירוע' })[0]!);
    fireEvent.click(screen.getByRole('menuitem', { name: 'בטל' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(repository.voidEvent).toHaveBeenCalledWith('hearing');
    const toast = onSaved.mock.calls[0]![0] as { message: string; undo: () => Promise<unknown> };
    expect(toast.message).toBe('האירוע בוטל — נקבע דיון.');
    await toast.undo();
    expect(writer.setEventStatus).toHaveBeenCalledWith('case1', 'hearing', 'active');
  });
});
