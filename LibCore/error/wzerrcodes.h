/*
 * Gives other code access to the registered error codes by name. They are variables filled in at
 * start-up, not constants, so they cannot serve as case labels or array sizes. A static
 * initialiser in another source file may run before they are filled and would then read 0, the
 * same value as WZErrC_ok.
 */
#ifndef WZERRCODES_H
#define WZERRCODES_H

// The core library's error codes, registered with the registry at start-up.
// The numbers depend on registration order; reports show the names.
extern int WZErrC_ok;
// The names beginning with WZErrC_ok report outcomes and user choices. Compare with the variable
// and do not store its number, which can differ once the registrations change.
extern int WZErrC_okEndOfFile;
extern int WZErrC_okEndOfRecord;
extern int WZErrC_okFileChanged;
extern int WZErrC_okFileNotChanged;
extern int WZErrC_okOK;
extern int WZErrC_okCancel;
extern int WZErrC_okCreate;
extern int WZErrC_okEdit;
extern int WZErrC_okShutdown;
extern int WZErrC_okRestart;
extern int WZErrC_okNext;
extern int WZErrC_okPrevious;
extern int WZErrC_okDelete;
extern int WZErrC_okFinished;
extern int WZErrC_okNotFinished;
extern int WZErrC_okSucceeded;
extern int WZErrC_okFailed;
extern int WZErrC_okHandled;
// Errors start here; a new one needs its definition and registration in wzerrcodes.cpp as well.
extern int WZErrC_Error;
extern int WZErrC_Assert;
extern int WZErrC_StringNull;
extern int WZErrC_StringBounds;
extern int WZErrC_StringFormat;
extern int WZErrC_ArrayBounds;
extern int WZErrC_ArrayFull;
extern int WZErrC_ArrayEmpty;
extern int WZErrC_ArrayWrongLength;
extern int WZErrC_MapCorrupt;
extern int WZErrC_NullPointer;
extern int WZErrC_NullSingleton;
extern int WZErrC_DynamicCast;
extern int WZErrC_CaseMissing;
extern int WZErrC_UnknownReturnCode;
extern int WZErrC_VirtualOverride;
extern int WZErrC_InvalidState;
extern int WZErrC_InvalidValue;
extern int WZErrC_RecordEdited;
extern int WZErrC_RecordNotEdited;
extern int WZErrC_FileName;
extern int WZErrC_FileOpen;
extern int WZErrC_FileCreate;
extern int WZErrC_FileRename;
extern int WZErrC_FileDelete;
extern int WZErrC_FileExists;
extern int WZErrC_FileNotExist;
extern int WZErrC_FileAlreadyOpen;
extern int WZErrC_FileNotOpen;
extern int WZErrC_FileRead;
extern int WZErrC_FileWrite;
extern int WZErrC_FileClose;
extern int WZErrC_FileLineInvalid;
extern int WZErrC_FileLineTooShort;
extern int WZErrC_FileTooShort;
extern int WZErrC_FileInvalid;
extern int WZErrC_FileMissingRecord;
extern int WZErrC_OutOfMemory;
extern int WZErrC_ProcessStart;
extern int WZErrC_EnvVar;

#endif
