// @vitest-environment jsdom
// The view lock: the PIN rules, the stored setting (a damaged one never locks anyone out), the lock
// screen, its one way out for a forgotten PIN, and the settings section.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

// Every envelope and PIN costs 250,000 PBKDF2 rounds: allow for a machine busy with other suites.
vi.setConfig({ testTimeout: 30_000 });

const KEY = 'velmora-ui-settings';

async function fresh() {
  vi.resetModules();
  const store = await import('../../src/backup/uiSettingsStore');
  const pin = await import('../../src/backup/pin');
  return { ...store, ...pin };
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe('PIN', () => {
  it.each([
    ['12345', false],
    ['123456', true],
    ['12345a', false],
    ['١٢٣٤٥٦', false],
    ['123 456', false],
    ['0000000000', true],
  ])('%s acceptable: %s', async (candidate, expected) => {
    const { isAcceptablePin } = await fresh();
    expect(isAcceptablePin(candidate)).toBe(expected);
  });

  it('hashes with the stored salt again and verifies only the same PIN', async () => {
    const { hashPin, verifyPin } = await fresh();
    const first = await hashPin('246810');
    expect(atob(first.hash)).toHaveLength(32);
    expect(atob(first.salt)).toHaveLength(16);
    expect(await hashPin('246810', first.salt)).toEqual(first);
    expect(await verifyPin('246810', first.hash, first.salt)).toBe(true);
    expect(await verifyPin('246811', first.hash, first.salt)).toBe(false);
    expect((await hashPin('246810')).hash).not.toBe(first.hash);
  });
});

describe('stored view-lock setting', () => {
  it('persists only hash and salt; setting a PIN leaves this page unlocked and locks the next load', async () => {
    const { useUiSettingsStore, isViewLocked, hashPin } = await fresh();
    const { hash, salt } = await hashPin('135790');
    useUiSettingsStore.getState().setPin(hash, salt);
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ state: { pinHash: hash, pinSalt: salt }, version: 0 });
    expect(isViewLocked(useUiSettingsStore.getState())).toBe(false);

    const reloaded = await fresh();
    expect(reloaded.isViewLocked(reloaded.useUiSettingsStore.getState())).toBe(true);
    reloaded.useUiSettingsStore.getState().clearPin();
    const again = await fresh();
    expect(again.isViewLocked(again.useUiSettingsStore.getState())).toBe(false);
  });

  it.each([
    ['a hash without its salt', { pinHash: btoa('x'.repeat(32)), pinSalt: null }],
    ['a salt of the wrong length', { pinHash: btoa('x'.repeat(32)), pinSalt: btoa('short') }],
    ['a hash that is not Base64', { pinHash: '***', pinSalt: btoa('s'.repeat(16)) }],
    ['a hash that is a number', { pinHash: 42, pinSalt: btoa('s'.repeat(16)) }],
  ])('%s never locks and is cleared', async (_name, state) => {
    localStorage.setItem(KEY, JSON.stringify({ state, version: 0 }));
    const { useUiSettingsStore, isViewLocked } = await fresh();
    expect(isViewLocked(useUiSettingsStore.getState())).toBe(false);
    await waitFor(() =>
      expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ state: { pinHash: null, pinSalt: null }, version: 0 }),
    );
  });

  it('text that is not JSON at all does not lock either', async () => {
    localStorage.setItem(KEY, '{not json');
    const { useUiSettingsStore, isViewLocked } = await fresh();
    expect(isViewLocked(useUiSettingsStore.getState())).toBe(false);
  });
});

async function lockedApp() {
  const modules = await fresh();
  const { hash, salt } = await modules.hashPin('112233');
  localStorage.setItem(KEY, JSON.stringify({ state: { pinHash: hash, pinSalt: salt }, version: 0 }));
  const reloaded = await fresh();
  const { LockScreen } = await import('../../src/components/LockScreen');
  return { ...reloaded, LockScreen };
}

describe('LockScreen', () => {
  it('a wrong PIN shows the error and empties the field; the right one unlocks', async () => {
    const { LockScreen, useUiSettingsStore } = await lockedApp();
    render(<LockScreen />);
    const field = screen.getByPlaceholderText('הזן PIN') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    const button = screen.getByRole('button', { name: 'פתח נעילה' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.change(field, { target: { value: '999999' } });
    fireEvent.submit(field.form!);
    await screen.findByText('PIN שגוי');
    expect(field.value).toBe('');
    fireEvent.change(field, { target: { value: '1' } });
    expect(screen.queryByText('PIN שגוי')).toBeNull();
    fireEvent.change(field, { target: { value: '112233' } });
    fireEvent.submit(field.form!);
    await waitFor(() => expect(useUiSettingsStore.getState().hasUnlockedThisSession).toBe(true));
  });

  it('a forgotten PIN: after the confirmation word, every case and the PIN are deleted together', async () => {
    const { LockScreen, useUiSettingsStore } = await lockedApp();
    const { caseRepository } = await import('../../src/data/caseRepository');
    const { caseEvent, caseRecord } = await import('../fixtures/cases');
    await caseRepository.createCase(caseRecord('c1'), caseEvent('e1', 'c1'));
    render(<LockScreen />);
    fireEvent.click(screen.getByRole('button', { name: 'שכחתי את ה-PIN' }));
    const remove = screen.getByRole('button', { name: 'מחק את כל הנתונים ואת ה-PIN' }) as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('הקלד/י "מחיקה" כדי לאשר'), { target: { value: 'מחיקה ' } });
    expect(remove.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('הקלד/י "מחיקה" כדי לאשר'), { target: { value: 'מחיקה' } });
    fireEvent.click(remove);
    await waitFor(() => expect(useUiSettingsStore.getState().hasUnlockedThisSession).toBe(true));
    expect(useUiSettingsStore.getState().pinHash).toBeNull();
    expect(await caseRepository.listCases()).toEqual([]);
  });
});

describe('ViewLockSection', () => {
  it('refuses a short PIN, sets a good one, and removes it without asking for it', async () => {
    const { useUiSettingsStore } = await fresh();
    const { ViewLockSection } = await import('../../src/components/settings/ViewLockSection');
    const { MemoryRouter } = await import('react-router');
    render(
      <MemoryRouter>
        <ViewLockSection />
      </MemoryRouter>,
    );
    const field = screen.getByLabelText('PIN חדש (שש ספרות לפחות)') as HTMLInputElement;
    fireEvent.change(field, { target: { value: '12345' } });
    fireEvent.click(screen.getByRole('button', { name: 'הפעל נעילה' }));
    await screen.findByText('PIN חייב להכיל שש ספרות לפחות.');
    expect(useUiSettingsStore.getState().pinHash).toBeNull();
    fireEvent.change(field, { target: { value: '123456' } });
    fireEvent.click(screen.getByRole('button', { name: 'הפעל נעילה' }));
    await screen.findByText('נעילת PIN הופעלה.');
    expect(useUiSettingsStore.getState().pinHash).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'בטל נעילה' }));
    expect(useUiSettingsStore.getState().pinHash).toBeNull();
  });
});
