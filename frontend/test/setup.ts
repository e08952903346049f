// The suites run on shared machines that may be busy or have two cores: waits for the screen (findBy…,
// waitFor) and each test get time to spare, so a slow machine never turns a sound test red. No test
// measures time with these limits.
import { configure } from '@testing-library/dom';

configure({ asyncUtilTimeout: 15_000 });
