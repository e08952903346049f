import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  defaultDirectiveLabel,
  defaultPetitionerLabel,
  defaultReliefLabel,
  defaultRespondentLabel,
  newId,
  nowIso,
} from '../../src/domain/factories';
import { isIsoInstant } from '../../src/domain/localDate';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('newId', () => {
  it('joins prefix, base-36 time, counter and random part', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-03-01T10:00:00.000Z'));
    const id = newId('ev');
    const match = /^ev_([0-9a-z]+)_(\d+)_([0-9a-z]{0,6})$/.exec(id);
    expect(match).not.toBeNull();
    expect(parseInt(match![1]!, 36)).toBe(Date.parse('2026-03-01T10:00:00.000Z'));
  });

  it('differs by counter within one millisecond', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-03-01T10:00:00.000Z'));
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const a = newId('case');
    const b = newId('case');
    expect(a).not.toBe(b);
    const counterA = Number(a.split('_')[2]);
    const counterB = Number(b.split('_')[2]);
    expect(counterB).toBe(counterA + 1);
  });

  it('keeps prefixes that hold an underscore', () => {
    expect(newId('demo_case')).toMatch(/^demo_case_[0-9a-z]+_\d+_[0-9a-z]{0,6}$/);
  });

  it('takes fewer random characters when the fraction is short', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    expect(newId('doc')).toMatch(/_i$/);
    vi.spyOn(Math, 'random').mockReturnValue(0);
    expect(newId('doc')).toMatch(/_\d+_$/);
  });
});

describe('nowIso', () => {
  it('is a UTC instant with milliseconds', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-07-01T00:15:00.250Z'));
    expect(nowIso()).toBe('2026-07-01T00:15:00.250Z');
    expect(isIsoInstant(nowIso())).toBe(true);
  });
});

describe('default labels', () => {
  it.each([
    [0, 1, 'administrative_petition', 'העותר'],
    [1, 2, 'administrative_petition', 'עותר 2'],
    [0, 2, 'hcj_petition', 'עותר 1'],
    [0, 1, 'civil_claim', 'התובע'],
    [1, 2, 'civil_claim', 'תובע 2'],
  ] as const)('petitioner %i of %i in %s → %s', (index, count, type, label) => {
    expect(defaultPetitionerLabel(index, count, type)).toBe(label);
  });

  it('uses the petition vocabulary by default', () => {
    expect(defaultPetitionerLabel(0, 1)).toBe('העותר');
    expect(defaultRespondentLabel(0)).toBe('משיב 1');
    expect(defaultRespondentLabel(1, 'civil_claim')).toBe('נתבע 2');
  });

  it.each([
    [0, "סעד א'"],
    [1, "סעד ב'"],
    [21, "סעד ת'"],
    [22, "סעד 23'"],
    [40, "סעד 41'"],
  ])('relief %i → %s', (index, label) => {
    expect(defaultReliefLabel(index)).toBe(label);
  });

  it('numbers directives from 1', () => {
    expect(defaultDirectiveLabel(0)).toBe('הוראה 1');
    expect(defaultDirectiveLabel(9)).toBe('הוראה 10');
  });
});
