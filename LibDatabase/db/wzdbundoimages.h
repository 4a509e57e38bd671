#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The images of the last undoable steps of a session, kept in memory so that
// undo and redo apply them directly instead of rebuilding the document from
// the undo base and the journal.
//
// Each step holds, for every object it changed (the database record under
// the database's id), the object's text before and after the step; a null
// image stands for an object that did not exist. The image before a step is
// the object's text at the previous journal write: the after-image of the
// step that changed it last, or its text taken when this step began changing
// it (an edit, an extraction, an add under a parent). A step with an object
// whose earlier text is known neither way is kept incomplete: its redo is
// still applied from memory, its undo rebuilds.
class WZDBUndoImages
{
public:
    // An object's text, or none (null). The after-images of a journal write
    // are slices of the one text the write appended, which they share: an
    // object's image costs its bytes and no allocation of its own.
    class Image
    {
    public:
        Image() = default;
        Image(std::nullptr_t) {}
        // A text of its own.
        explicit Image(std::string text);
        // The bytes [offset, offset + size) of a text shared with others;
        // a whole text too long for a slice is copied instead.
        Image(std::shared_ptr<const std::string> whole, size_t offset, size_t size);
        explicit operator bool() const { return m_whole != nullptr; }
        std::string_view text() const;

    private:
        std::shared_ptr<const std::string> m_whole;
        std::uint32_t m_offset = 0;
        std::uint32_t m_size = 0;
    };
    struct Change
    {
        int id;
        Image before;
        Image after;
    };
    struct Step
    {
        int transaction = -1;
        std::string operation;
        std::vector<Change> changes;
        bool complete = true;
        // False when the step changed a spec or a query: those are parsed
        // and applied across the document, which only the rebuild does.
        bool direct = true;
    };
    static const size_t C_StepsKept;

    // Forgets every step and image: the document was read again, or its
    // history started anew.
    void clear();

    // Whether the text of an object unchanged since the mark is still to be
    // taken for the step under way.
    bool wants_before(int id) const;
    void keep_before(int id, Image image);
    // The object is made by the step under way: it did not exist before.
    void note_created(int id);
    // The object's text at the last journal write; known false when none.
    Image before_of(int id, bool& known) const;

    // Ends the step under way: its changes become the newest step (the
    // oldest beyond C_StepsKept is dropped) and its after-images the known
    // text of their objects. A step without an operation name is never
    // undone and no undo reaches past it: it is kept as a mark holding no
    // image, and the objects it changed have no known text any more (the
    // next step takes their text when it begins changing them).
    void add_step(Step step);
    // A chunk journalled without a transaction belongs to the step in force
    // (the last done): its changes are folded into that step, and the steps
    // undone after it are redone from the texts it left.
    void fold_into(int transaction, std::vector<Change> changes, bool complete, bool direct);
    // Ends the step under way without keeping it.
    void end_step();

    Step* find_step(int transaction);
    // Drops the steps whose transaction keep() refuses (a new transaction
    // discards every undone one).
    template <class Keep>
    void keep_steps(Keep keep)
    {
        for (auto it = m_steps.begin(); it != m_steps.end();)
            it = keep(it->transaction) ? it + 1 : m_steps.erase(it);
    }
    // What an undo or redo applied is the object's text now.
    void set_known(int id, Image image);
    void forget_known() { m_known.clear(); }
    // Whether any object's text at the last journal write is known.
    bool knows_texts() const { return !m_known.empty(); }
    size_t step_count() const { return m_steps.size(); }

private:
    void forget_before();

    std::deque<Step> m_steps;
    // Each object's text at the last journal write, where a step gave it.
    std::unordered_map<int, Image> m_known;
    // Whether the step under way made the object.
    bool was_created(int id) const;

    // The step under way: texts taken before its changes.
    std::unordered_map<int, Image> m_before;
    // The objects it made, ascending: a step that makes the whole document
    // notes every id, and a list costs no node per id to make or free.
    std::vector<int> m_created;
};
