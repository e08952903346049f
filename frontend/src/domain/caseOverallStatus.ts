// The case's dates and status: the court calendar and the civil-procedure date rules.
export * from './courtCalendar';
// The due dates of court directives and the overall status of a case.
export * from './directiveDueDates';
export * from './overallStatus';
