import { useRef, type Ref } from 'react';

export interface JsonFileButtonProps {
  label: string;
  disabled: boolean;
  testId: string;
  /** The first chosen file. The chooser is emptied at once, so the same file can be chosen again. */
  onFile: (file: File) => void;
  /** The button itself, for giving it the focus back once the chosen file was dealt with. */
  buttonRef?: Ref<HTMLButtonElement>;
}

/** A button that opens the system's file chooser for one JSON file, through a hidden file input. */
export function JsonFileButton({ label, disabled, testId, onFile, buttonRef }: JsonFileButtonProps) {
  const fileRef = useRef<HTMLInputElement>(null);
  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        disabled={disabled}
        onClick={() => fileRef.current?.click()}
        className="rounded-md border border-accent px-3 py-2 font-medium text-accent hover:bg-accent-soft disabled:cursor-not-allowed disabled:opacity-60"
      >
        {label}
      </button>
      <input
        ref={fileRef}
        type="file"
        accept=".json,application/json"
        tabIndex={-1}
        aria-hidden="true"
        className="hidden"
        data-testid={testId}
        onChange={(event) => {
          const file = event.currentTarget.files?.[0];
          event.currentTarget.value = '';
          if (file) onFile(file);
        }}
      />
    </>
  );
}
