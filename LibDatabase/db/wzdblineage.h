#pragma once

#include "LibCore/fileutils/wzreadgoon.h"

#include <string>
#include <utility>
#include <vector>

// Whether a journal continues a document, told from the two files alone:
// nothing is loaded, and no name or path is taken for an identity (a
// document may be moved, and another file may be put at its path).
//
// What the files record:
//  - A journal's header names the history its steps are numbered in (the
//    undo index's token, "History") and the document text it was started
//    from ("Starts": the size and a hash of the document's bytes when the
//    journal began), the mark that text ended with ("StartMark", when it
//    had one) and its head ("StartHead": its bytes up to its second
//    record, when the journal's start took them as they were read or
//    written). A header written again after a replay names them again,
//    so a journal may name several of each.
//  - A document saved while a journal was being written carries that
//    journal's history in its mark ("JournalMark", its last line).
// The rule: a journal continues a document when the document's mark names
// one of the journal's histories, or when the document is, byte for byte, a
// text one of its headers names as its start. A journal that names where it
// started and matches neither does not continue the document: another file
// was put at the path, or the document was saved from another history
// after the journal was last written. A journal of an earlier build names
// no start: it continues the document when the document's mark names its
// history (the undo index's, where the journal names none); else whether it
// continues the document cannot be told.
//
// A journal that does not continue its document is never replayed over it
// (see WZDBFileSet::keep_journal_aside). One of which that cannot be told
// is replayed only where an earlier build would have replayed it: under the
// document's own names, which were made from its path; under the former
// names, or another path's, it is not.
class WZDBLineage
{
public:
    // The header line that names the document text a journal starts from.
    static inline const std::string C_StartsTag = "Starts";
    // The header line that names the mark the start text ended with: a
    // damage inside that text changes its bytes, while its mark, the last
    // line, is likely left. An earlier build passes the line over.
    static inline const std::string C_StartMarkTag = "StartMark";
    // The header line that names the head of the start text
    // (WZDBTextSum::head_of: its first lines and its own database record,
    // with the time of its write): a damage at that text's end takes its
    // mark, while its head is likely left. An earlier build passes the line
    // over.
    static inline const std::string C_StartHeadTag = "StartHead";

    enum class Verdict {
        Continues,
        DoesNot,
        Undecided,
        // A file the verdict reads could not be read: nothing is known of
        // it, and nothing is done with the journal on it.
        Unread,
    };
    // The file that could not be read, and why (an errno).
    struct Unread
    {
        std::string file;
        int cause = 0;
    };

    // What a journal's header lines say. Steps are the transactions whose
    // chunk was completed (a chunk a kill cut short is no step), in order.
    struct Journal
    {
        // Opens with the database identifier line; a journal that does not
        // (empty, or cut before its header) holds nothing to replay.
        bool readable = false;
        // The cause (an errno) of an open or read of the journal that
        // failed; 0 when it was read to its end or is not there. What a
        // journal that failed says is not known: it is neither replayed,
        // kept aside nor judged.
        int failure = 0;
        std::vector<std::string> histories;
        std::vector<std::string> starts;
        std::vector<std::string> startMarks;
        std::vector<std::string> startHeads;
        std::vector<std::pair<int, std::string>> steps;
    };

    // Given a question (goOn), the read asks it before each piece; a no
    // fails the read (ECANCELED).
    static Journal read_journal(const std::string& path, const WZReadGoOn& goOn = nullptr);
    // The mark a saved document ends with ("<history>:<count>"); empty when
    // it has none or cannot be read (failure, when given, then gets the
    // cause of an open or read of a file that is there).
    static std::string document_mark(const std::string& doc, int* failure = nullptr);
    // The history a mark names: its text before the last colon.
    static std::string mark_history(const std::string& mark);
    // The token of the history an undo index file is numbered in; empty
    // when there is no such file. failure, when given, gets the cause of an
    // open or read of a file that is there and failed (the token is then
    // not known).
    static std::string index_token(const std::string& index, int* failure = nullptr);

    // The rule above, for a document of that mark and identity, and a
    // journal whose undo index (when it has one) has that token. With
    // asStart given, it is set when the journal continues the document only
    // as the text it started from: the document then holds none of the
    // journal's steps, whatever the undo index says was saved.
    // A journal of an earlier build names its start by an identity of
    // that build's form: `docEarlierIdentity` is the document's in it
    // (earlier_identity), empty when the journal names none such.
    static Verdict judge(const std::string& docMark, const std::string& docIdentity, const Journal& journal,
                         const std::string& indexToken, bool* asStart = nullptr,
                         const std::string& docEarlierIdentity = std::string());
    // The document's identity in an earlier build's form when the journal
    // names a start of that form; empty (and nothing read) otherwise.
    // failure as for index_token.
    static std::string earlier_identity(const std::string& doc, const Journal& journal, int* failure = nullptr);
    // The same from the files: the document, the journal, its undo index.
    // A file that is there and cannot be read gives Unread, and which file
    // and why in unread when given.
    static Verdict judge_files(const std::string& doc, const std::string& journal, const std::string& index,
                               Unread* unread = nullptr);

    // A damaged document text is put back by a recovery as far as it reads
    // (WZDBSalvage), or joined with its copy: bytes no longer those the
    // journal names, and perhaps without the mark it ended with. The
    // journal still continues the text put back when it continues the
    // damaged text it was written over: that text's mark (its last mark
    // line, wherever the damage left it) names one of the journal's
    // histories; or the damaged text is, or begins with (lines appended
    // after it), a text the journal names as its start, or that text
    // damaged in place (a block zeroed, a record written over: its bytes
    // no longer those named, while the mark it ended with, which the
    // journal names too, still ends it where it ended), or that text
    // damaged in place at its end (its last block zeroed or written over:
    // the mark gone, while its head, which the journal names too, and its
    // length are the damaged text's). Then the mark the
    // text put back ends with, so that the open replays the journal over
    // it: the damaged text's own, or, where the journal started from that
    // text, the journal's history at no step saved (the replay skips
    // none). Empty when the journal does not continue the damaged text, or
    // holds nothing, or cannot be read: it is then judged against the text
    // put back as any journal is.
    static std::string mark_over_restored(const std::string& damaged, const Journal& journal,
                                          const std::string& indexToken);
    // The mark that a text put back holding none of the journal's steps (a
    // copy from before the journal) takes instead of `mark` (one of
    // mark_over_restored): its history at no step saved, so that every
    // step is replayed over it.
    static std::string mark_before_steps(const std::string& mark);
    // The value of a text's last mark line, wherever it lies; empty when
    // it has none.
    static std::string text_mark(const std::string& text);
    // Whether the journal continues a document text in hand, by its last
    // mark line and its bytes (the rule above).
    static bool continues_text(const std::string& text, const Journal& journal, const std::string& indexToken);
    // The text with `mark` as its journal mark, the last line: a mark that
    // ended it is replaced, and a text that carried its sum is sealed
    // again (WZDBTextSum).
    static std::string with_mark(const std::string& text, const std::string& mark);

    // What a journal holds, for telling the user: its steps in force (by
    // the undo index, when it is of the journal's history) from the step
    // numbered `from` on, each operation name quoted, in order, as `the
    // steps "Add note", "Edit note"`; or C_NoNamedStep.
    static std::string steps_told(const Journal& journal, const std::string& index, int from = 0);

    // What a text put back by a recovery holds of the journal's steps in
    // force, told by the records themselves, not by the mark: a damage may
    // have taken the records of steps its mark counts, and a join may hold
    // a copy's older version of a record. A step's effect is held when the
    // text holds every object record the step wrote at that version or at
    // the version of a later step (the records of one object compared
    // byte for byte; the database record, which every save writes anew,
    // is no step's effect).
    //  - from: the first step whose effect the text lacks (one past the
    //    last step when it lacks none). The replay goes on from there: a
    //    step the text holds beyond it rewrites its records as they are,
    //    and the later steps follow.
    //  - floor: one past the last step a record of the text may come from
    //    (a record that is no step's version, of an object a step below
    //    `savedAtMost` wrote, counts as the last such step's: the steps
    //    the text's mark counts of the journal's history, 0 when it counts
    //    none, may have been saved otherwise than journalled). Undo
    //    rebuilds from the text put back, so that only a step at or above
    //    the floor is taken back alone.
    struct Held
    {
        int from = 0;
        int floor = 0;
    };
    // `journalText` is the journal read whole; `index` the undo index file,
    // whose statuses count when it is of the journal's history.
    static Held steps_held(const std::string& text, const Journal& journal, const std::string& journalText,
                           const std::string& index, int savedAtMost);
    // The steps a text's mark counts of the journal's history: its count
    // when its history is one the journal names (or, for a journal that
    // names none, the undo index's token); else 0.
    static int saved_steps(const std::string& mark, const Journal& journal, const std::string& indexToken);
    // The mark with its count replaced by `count`.
    static std::string mark_at(const std::string& mark, int count);
    static const std::string C_NoNamedStep; // "no named step"
};
