// The case's dates and status: the court calendar and the civil-procedure date rules.
export * from './courtCalendar';
