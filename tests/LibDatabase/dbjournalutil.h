// Helpers of the journal, undo and object-operation tests: a document on
// disk, a registered class with a child container, and notes as objects
// with a value.
#pragma once

#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbnote.h"

#include <map>
#include <string>
#include <vector>

namespace dbtest {

// A stored class that holds children in its container "K".
class Box : public WZDBObject
{
public:
    Box();
    Box(const Box& other);
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);
    WZDBContainer<WZDBObject> kids{"K"};
};

// A loaded document in a fresh folder, created empty and saved once.
struct Doc
{
    explicit Doc(const std::string& appType = "T");
    std::string path;
    WZDatabase db;
};

// The container "K" for top-level boxes, made before the document and so
// outliving it (the database object keeps a pointer to it).
struct TopContainer
{
    WZDBContainer<WZDBObject> top{"K"};
};

// A document whose database object holds boxes in its container "K".
struct BoxDoc : TopContainer, Doc
{
    BoxDoc() { db.add_container(top); }
};

// Adds a note with a text under the database object, under an operation.
int add_note(WZDatabase& db, const std::string& text, const std::string& operation);
// Edits a note's text through edit, commit and the operation.
void edit_note(WZDatabase& db, int id, const std::string& text, const std::string& operation);
// The text of the note with an id; "<none>" when absent, "<deleted>" when deleted.
std::string note_text(const WZDatabase& db, int id);
// The text of every note that is not deleted, by id.
std::map<int, std::string> living_notes(const WZDatabase& db);
// The records of every object but the database object, in index order.
std::string objects_text(const WZDatabase& db);
// The (id, status) of each transaction entry of an index file in order;
// an index entry shows as (-1, last save).
std::vector<std::pair<int, int>> index_entries(const std::string& path);

} // namespace dbtest
