// A worker of the home list's derivation pool (derivationPool): it derives the rows of one batch at a
// time, reading a browser-mode batch from IndexedDB itself, and answers with the rows.

import { VelmoraDb } from './browserDb';
import { handleDerivationRequest, type DerivationRequest } from './caseListSources';

const databases = new Map<string, VelmoraDb>();

function database(name: string): VelmoraDb {
  let db = databases.get(name);
  if (!db) {
    db = new VelmoraDb(name);
    databases.set(name, db);
  }
  return db;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DerivationRequest>) => void) | null;
  postMessage(message: unknown): void;
};

scope.onmessage = (event) => {
  void handleDerivationRequest(event.data, database).then((answer) => scope.postMessage(answer));
};
