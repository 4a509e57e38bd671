/*
 * Defines the core library's codes as global integers and fills them by registering each name and
 * description with the error registry. The registrations are initialisers, so they run before
 * main() without any call from outside, and get_wzerror() has to work that early. The returned
 * number is kept in the variable, which the rest of the program uses in place of a literal. When
 * an error is reported, WZErrDetails hands the number back to the registry and prints the name and
 * description found there.
 */
#include "LibCore/error/wzerrcodes.h"

#include "LibCore/error/wzerror.h"

// Entry 0 of every code table is success.
int WZErrC_ok = 0;

// Registered in this order during static initialisation (definitions within
// one translation unit are initialised in order).
int WZErrC_okEndOfFile = get_wzerror()->allocate_code("WZErrC_okEndOfFile", "Reached the end of the file.");
// The name is passed as text beside the variable and nothing checks that the two agree, so rename
// both together; a report shows the text, not the variable. The end of a record is kept apart from
// the end of the file, so a reader can go on to the next record.
int WZErrC_okEndOfRecord = get_wzerror()->allocate_code("WZErrC_okEndOfRecord",
                                                        "Reached the end of the current record.");
// This pair gives a definite answer either way, so a caller can tell an unchanged file from a
// check that could not be made.
int WZErrC_okFileChanged = get_wzerror()->allocate_code("WZErrC_okFileChanged", "The file was changed.");
int WZErrC_okFileNotChanged = get_wzerror()->allocate_code("WZErrC_okFileNotChanged", "The file was not changed.");
// From here to WZErrC_okPrevious and WZErrC_okDelete, most codes carry a user's choice back
// through the same integer that carries errors. Test for the one expected: each has its own
// registration, so comparing with WZErrC_ok does not recognise them.
int WZErrC_okOK = get_wzerror()->allocate_code("WZErrC_okOK", "The user pressed the OK button.");
int WZErrC_okCancel = get_wzerror()->allocate_code("WZErrC_okCancel", "The used pressed the Cancel button.");
int WZErrC_okCreate = get_wzerror()->allocate_code("WZErrC_okCreate", "The user chose to create a new file.");
int WZErrC_okEdit = get_wzerror()->allocate_code("WZErrC_okEdit", "The used pressed the Edit button.");
int WZErrC_okShutdown = get_wzerror()->allocate_code("WZErrC_okShutdown", "The user pressed the Shutdown button.");
int WZErrC_okRestart = get_wzerror()->allocate_code("WZErrC_okRestart", "The process needs to be restarted.");
int WZErrC_okNext = get_wzerror()->allocate_code("WZErrC_okNext", "The user pressed the Next button.");
int WZErrC_okPrevious = get_wzerror()->allocate_code("WZErrC_okPrevious", "The user pressed the Previous button.");
int WZErrC_okDelete = get_wzerror()->allocate_code("WZErrC_okDelete", "The user pressed the Delete button.");
// Finished and not finished say how far an operation got, while the succeeded and failed pair
// below says how it turned out. Choose by the question the caller asks.
int WZErrC_okFinished = get_wzerror()->allocate_code("WZErrC_okFinished", "The operation is complete.");
int WZErrC_okNotFinished = get_wzerror()->allocate_code("WZErrC_okNotFinished", "The operation is not complete.");
int WZErrC_okSucceeded = get_wzerror()->allocate_code("WZErrC_okSucceeded", "The operation succeeded.");
int WZErrC_okFailed = get_wzerror()->allocate_code("WZErrC_okFailed", "The operation failed.");
// This is the last of the ok codes. It lets a caller see that an error did occur but that a
// handler has dealt with it.
int WZErrC_okHandled = get_wzerror()->allocate_code("WZErrC_okHandled",
                                                    "The error was handled by one of the error handlers.");
// The error codes proper start here. This one says nothing about the cause, so prefer a specific
// code below where one fits.
int WZErrC_Error = get_wzerror()->allocate_code("WZErrC_Error", "Error.");
int WZErrC_Assert = get_wzerror()->allocate_code("WZErrC_Assert", "Assertion failure.");
// A null string pointer has its own code, apart from WZErrC_NullPointer, so the report says what
// kind of argument was missing.
int WZErrC_StringNull = get_wzerror()->allocate_code("WZErrC_StringNull", "The supplied string pointer was null.");
int WZErrC_StringBounds = get_wzerror()->allocate_code("WZErrC_StringBounds",
                                                       "The position is outside the length of the string.");
int WZErrC_StringFormat = get_wzerror()->allocate_code("WZErrC_StringFormat",
                                                       "The string contains unknown characters.");
// The array codes separate a bad index from a bad size: bounds concerns one position, while full,
// empty and wrong length concern the array as a whole.
int WZErrC_ArrayBounds = get_wzerror()->allocate_code("WZErrC_ArrayBounds",
                                                      "The supplied array index is out of bounds.");
int WZErrC_ArrayFull = get_wzerror()->allocate_code("WZErrC_ArrayFull", "The array is already full.");
int WZErrC_ArrayEmpty = get_wzerror()->allocate_code("WZErrC_ArrayEmpty", "The array contains no records.");
int WZErrC_ArrayWrongLength = get_wzerror()->allocate_code("WZErrC_ArrayWrongLength",
                                                           "The array is the wrong length for the current operation.");
// Meant for a lookup structure that disagrees with the records it points to, which is different
// from a key that is simply absent.
int WZErrC_MapCorrupt = get_wzerror()->allocate_code("WZErrC_MapCorrupt",
                                                     "The map refers to a record that does not exist.");
int WZErrC_NullPointer = get_wzerror()->allocate_code("WZErrC_NullPointer", "Null pointer supplied.");
int WZErrC_NullSingleton = get_wzerror()->allocate_code("WZErrC_NullSingleton",
                                                        "The requested singleton has not been set up.");
int WZErrC_DynamicCast = get_wzerror()->allocate_code("WZErrC_DynamicCast", "Dynamic cast failed.");
// Suits the default branch of a switch, where a value without a case would otherwise pass
// unnoticed.
int WZErrC_CaseMissing = get_wzerror()->allocate_code("WZErrC_CaseMissing", "One of the case options is not handled.");
int WZErrC_UnknownReturnCode = get_wzerror()->allocate_code("WZErrC_UnknownReturnCode",
                                                            "Not a recognised return code from the function.");
int WZErrC_VirtualOverride = get_wzerror()->allocate_code("WZErrC_VirtualOverride",
                                                          "This function should be overridden the derived class.");
int WZErrC_InvalidState = get_wzerror()->allocate_code("WZErrC_InvalidState",
                                                       "This object is currently in an invalid state.");
int WZErrC_InvalidValue = get_wzerror()->allocate_code("WZErrC_InvalidValue", "This object has an invalid value.");
// These two are opposites: the first refuses to begin a second edit, the second refuses an
// operation that needs an edit in progress.
int WZErrC_RecordEdited = get_wzerror()->allocate_code("WZErrC_RecordEdited",
                                                       "There is already a record being edited.");
int WZErrC_RecordNotEdited = get_wzerror()->allocate_code("WZErrC_RecordNotEdited",
                                                          "There are no records being edited.");
// The file codes name the step that failed, so one routine can return a different code for
// opening, reading, writing and closing.
int WZErrC_FileName = get_wzerror()->allocate_code("WZErrC_FileName", "The supplied file name is invalid.");
int WZErrC_FileOpen = get_wzerror()->allocate_code("WZErrC_FileOpen", "Could not open the requested file.");
int WZErrC_FileCreate = get_wzerror()->allocate_code("WZErrC_FileCreate", "Could not create the requested file.");
int WZErrC_FileRename = get_wzerror()->allocate_code("WZErrC_FileRename", "Could not rename the requested file.");
int WZErrC_FileDelete = get_wzerror()->allocate_code("WZErrC_FileDelete", "Could not delete the requested file.");
int WZErrC_FileExists = get_wzerror()->allocate_code("WZErrC_FileExists", "The file to write already exists.");
int WZErrC_FileNotExist = get_wzerror()->allocate_code("WZErrC_FileNotExist", "The requested files does not exist.");
int WZErrC_FileAlreadyOpen = get_wzerror()->allocate_code("WZErrC_FileAlreadyOpen",
                                                          "The file to read is already open.");
int WZErrC_FileNotOpen = get_wzerror()->allocate_code("WZErrC_FileNotOpen",
                                                      "The requested file has not been opened yet.");
int WZErrC_FileRead = get_wzerror()->allocate_code("WZErrC_FileRead", "Could not read from the file.");
int WZErrC_FileWrite = get_wzerror()->allocate_code("WZErrC_FileWrite", "Could not write to the file.");
int WZErrC_FileClose = get_wzerror()->allocate_code("WZErrC_FileClose", "Could not close the file.");
// The next codes differ in scope: a line that is wrong, a line that ends early, a file with too
// few records, content that is not recognised, and one particular record that is absent.
int WZErrC_FileLineInvalid = get_wzerror()->allocate_code("WZErrC_FileLineInvalid",
                                                          "The current line from the file is invalid.");
int WZErrC_FileLineTooShort = get_wzerror()->allocate_code("WZErrC_FileLineTooShort",
                                                           "Expected more data on the supplied file line.");
int WZErrC_FileTooShort = get_wzerror()->allocate_code("WZErrC_FileTooShort", "Expected more records in the file.");
int WZErrC_FileInvalid = get_wzerror()->allocate_code("WZErrC_FileInvalid",
                                                      "The file contained unrecognised information.");
int WZErrC_FileMissingRecord = get_wzerror()->allocate_code("WZErrC_FileMissingRecord",
                                                            "The requested record is missing from the file.");
// The last codes concern the system around the program and not its data. Adding a new code at the
// end leaves the registration order of those above unchanged.
int WZErrC_OutOfMemory = get_wzerror()->allocate_code("WZErrC_OutOfMemory", "The system has run out of memory.");
int WZErrC_ProcessStart = get_wzerror()->allocate_code("WZErrC_ProcessStart",
                                                       "Could not start a new thread or process.");
int WZErrC_EnvVar = get_wzerror()->allocate_code("WZErrC_EnvVar", "An environment variable has not been set.");
