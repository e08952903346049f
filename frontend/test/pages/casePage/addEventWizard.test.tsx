// @vitest-environment jsdom
// The add-event dialog as the user meets it: the filing it suggests first, and what reaches the store.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { History, makeCase } from '../../domain/fixtures/directiveCase';
import { localDateOf } from '../../../src/domain/localDate';

vi.mock('../../../src/data/hostRuntime', () => ({ isDesktop: false, invoke: vi.fn(), isAppError: () => false }));
const repository = vi.hoisted(() => ({
  addEvent: vi.fn(async () => {}),
  updateEvent: vi.fn(async () => {}),
  deleteEvent: vi.fn(async () => {}),
}));
vi.mock('../../../src/data/caseRepository', () => ({ caseRepository: repository }));

const { AddEventWizard } = await import('../../../src/pages/casePage/AddEventWizard');

afterEach(() => cleanup());

const day = (offset: number) => localDateOf(new Date(Date.now() + offset * 86_400_000));

describe('AddEventWizard, first step', () => {
  it('suggests the filing of the directive due soonest, not the first one in the case', () => {
    const history = new History();
    history.filed();
    history.responseOrdered('o1', ['r1', 'r2'], { newDueDate: day(20) });
    history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'h',
      payload: {
        newDirectives: [
          { label: 'הודעת עדכון', requiredProductType: 'x', responsibleActorIds: ['r2'], dueDate: day(-1), dueDateSource: 'explicit' },
        ],
      },
    });
    const state = history.state(makeCase('administrative_petition'));
    render(<AddEventWizard state={state} events={history.events} onClose={vi.fn()} onSaved={vi.fn()} />);

    expect(screen.getByText('פעולה מוצעת')).toBeTruthy();
    fireEvent.click(screen.getByText('פעולה מוצעת').nextElementSibling as HTMLElement);
    // The overdue directive is the one chosen in the form.
    const chosen = screen.getAllByRole('button', { pressed: true }).map((b) => b.textContent);
    expect(chosen).toContain('✓ הודעת עדכון');
    expect(chosen.some((text) => text?.includes('כתב תשובה'))).toBe(false);
  });
});
