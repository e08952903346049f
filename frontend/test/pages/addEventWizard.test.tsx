// @vitest-environment jsdom
// The add-event dialog's lists of choices reach the stored event, and a correction starts from what the
// corrected event holds.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { CaseEvent } from '../../src/domain/types';
import { History, makeCase } from '../domain/fixtures/directiveCase';

vi.mock('../../src/data/hostRuntime', () => ({ isDesktop: false, invoke: vi.fn(), isAppError: () => false }));
const repository = vi.hoisted(() => ({
  addEvent: vi.fn(async (_event: CaseEvent) => {}),
  updateEvent: vi.fn(async (_event: CaseEvent) => {}),
  deleteEvent: vi.fn(async (_id: string) => {}),
}));
vi.mock('../../src/data/caseRepository', () => ({ caseRepository: repository }));

const { AddEventWizard } = await import('../../src/pages/casePage/AddEventWizard');

beforeEach(() => vi.clearAllMocks());
afterEach(() => cleanup());

function petition() {
  const history = new History();
  history.filed();
  return history;
}

async function saved(): Promise<CaseEvent> {
  fireEvent.click(screen.getByRole('button', { name: /^שמור/ }));
  await waitFor(() => expect(repository.addEvent).toHaveBeenCalledTimes(1));
  return repository.addEvent.mock.calls[0]![0];
}

describe('the lists of choices', () => {
  it('a judgment: its reliefs and outcome', async () => {
    const history = petition();
    const onSaved = vi.fn();
    render(
      <AddEventWizard
        state={history.state(makeCase('administrative_petition'))}
        events={history.events}
        onClose={vi.fn()}
        onSaved={onSaved}
        initialEventType="JUDGMENT_ISSUED"
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'סעד 2' }));
    const save = screen.getByRole('button', { name: 'שמור אירוע' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('תוצאה'), { target: { value: 'partial' } });
    expect(save.disabled).toBe(false);
    const event = await saved();
    expect(event).toMatchObject({ type: 'JUDGMENT_ISSUED', relatedReliefIds: ['rel2'], payload: { judgmentOutcome: 'partial' } });
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ message: 'האירוע נשמר.' })));
  });

  it('a new party: its side in the words of a civil claim, and its name', async () => {
    const history = petition();
    render(
      <AddEventWizard
        state={history.state(makeCase('civil_claim'))}
        events={history.events}
        onClose={vi.fn()}
        onSaved={vi.fn()}
        initialEventType="PARTY_ADDED"
      />,
    );
    const side = screen.getByLabelText('תפקיד הצד החדש') as HTMLSelectElement;
    expect([...side.options].map((o) => o.text)).toEqual(['נתבע', 'תובע']);
    fireEvent.change(side, { target: { value: 'petitioner' } });
    fireEvent.change(screen.getByLabelText('כינוי'), { target: { value: 'תובע 2' } });
    expect((await saved()).payload).toEqual({ newPartyRole: 'petitioner', newPartyLabel: 'תובע 2' });
  });

  it('a correction of a request decided starts from its request and decision', async () => {
    const history = new History();
    history.filed({ interim: true });
    const decided = history.add('INTERIM_RELIEF_REQUEST_DECIDED', {
      dependsOnEventIds: ['ev_filed'],
      payload: { requestDecision: 'denied' },
    });
    render(
      <AddEventWizard
        state={history.state(makeCase('administrative_petition'))}
        events={history.events}
        onClose={vi.fn()}
        onSaved={vi.fn()}
        editingEvent={decided}
      />,
    );
    // The request it decided is offered again, chosen.
    expect(screen.getByRole('button', { name: 'בקשה לסעד זמני' }).getAttribute('aria-pressed')).toBe('true');
    const decision = screen.getByLabelText('תוצאת ההכרעה') as HTMLSelectElement;
    expect(decision.value).toBe('denied');
    fireEvent.change(decision, { target: { value: 'granted' } });
    const event = await saved();
    expect(repository.updateEvent).toHaveBeenCalledWith({ ...decided, status: 'corrected' });
    expect(event).toMatchObject({
      dependsOnEventIds: ['ev_filed'],
      supersedesEventIds: [decided.id],
      payload: { requestDecision: 'granted' },
    });
  });
});
