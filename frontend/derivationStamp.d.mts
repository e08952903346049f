export const DERIVATION_VERSION: number;
export const DOMAIN_DIR: string;
export function domainSourceHash(): string;
export function buildDerivationStamp(): string;
