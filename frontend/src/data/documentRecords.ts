// The JSON forms of the document records that cross the command channel.

export interface DocumentRecord {
  id: string;
  caseId: string;
  originalFilename: string;
  title: string;
  docType: string;
  documentDate?: string | null;
  description?: string | null;
  tags: string[];
  mimeType: string;
  sizeBytes: number;
  checksumSha256: string;
  searchText?: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface DocumentAssociation {
  id: string;
  documentId: string;
  kind: string;
  targetId: string;
}

export type NewDocumentAssociationInput = Omit<DocumentAssociation, 'documentId'>;

export interface NewDocumentInput {
  id: string;
  caseId: string;
  originalFilename: string;
  title: string;
  docType: string;
  documentDate?: string | null;
  description?: string | null;
  tags: string[];
  createdAt: string;
  associations: NewDocumentAssociationInput[];
}

export interface PickedFile {
  path: string;
  filename: string;
  sizeBytes: number;
}
