#include "LibDatabase/db/wzdatabase.h"

#include "LibComms/cloud/wzcloudinstance.h"
#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/log/wzlog.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzupdatecounter.h"
#include "LibDate/date/wzdateutils.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <unordered_map>

using namespace wzdb_impl;

// How a pull brings a copy in (pull):
//  1. The copy's text is read into a scratch database, which runs no script.
//     An unreadable copy is logged, told in the details and skipped; every
//     copy is then read again at the next check.
//  2. Nothing is taken from a copy written by a newer release, nor from one
//     whose write this database has merged already (should_pull).
//  3. Replace or merge. A replace drops everything here that the copy
//     lacks and tells nothing, so it is chosen only when allowed (no
//     unsaved changes), when the bookkeeping says the copy saw our last
//     write or we have none, and when the copy holds every object here as
//     it is or in a version that overwrites no change made here (a save
//     without a push leaves changes that the bookkeeping does not see; an
//     edit made here apart from the copy's may lose). Otherwise the copy is
//     merged object by object (see order_of): a version made after seeing
//     the other wins, two made apart are ordered by their makers' clocks,
//     and a change made here that loses is counted and told; an object only
//     one side has is kept, and a remote object whose id is taken here by
//     another object takes the id while the local one moves to a new id.
//  4. The result is saved without a push; what was merged from whom is
//     recorded in the copy's merge records.
//
// The dates the details and the log show are the clock readings of the
// writes, never their stamps (see WZDatabase::stamp_change).

namespace {

void cloud_log(const std::string& text)
{
    WZCloudService::log(text);
}

// The system text of the newest pending error.
std::string newest_error_text()
{
    const WZErrDetails* error = get_wzerror()->error_details();
    return error != nullptr ? error->get_details(WZErrAspectSystem) : std::string();
}

// What the clock is found to be is kept with the judge's source for the
// next run, so that a session that reaches no copy is held back as this one
// while the clock is still off: a settings store that cannot take it loses
// only that, and it is logged.
void keep_clock_verdict(WZReferenceClock& judge)
{
    const int pending = get_wzerror()->get_num_pending();
    if (iswzwarn(WZ_CATCH_VALUE(judge.keep()))) {
        cloud_log("Could not keep what this device's clock was found to be: " + newest_error_text());
        get_wzerror()->clear_since(pending);
    }
}

std::string log_date(const WZDate& date)
{
    return date.is_ok() ? date.to_string("%D %T") : std::string();
}

// An object's identity across copies: creation id, creation time and the
// creating host (empty for objects made without copies or by an older
// program, which are told apart by id and time alone, as before).
struct CreateKey
{
    int id;
    std::string time;
    std::string host;
    bool operator==(const CreateKey& other) const { return id == other.id && time == other.time && host == other.host; }
};

struct CreateKeyHash
{
    size_t operator()(const CreateKey& key) const
    {
        return std::hash<int>()(key.id) ^ (std::hash<std::string>()(key.time) << 1)
               ^ (std::hash<std::string>()(key.host) << 2);
    }
};

CreateKey create_key(const WZDBObject& object)
{
    std::ostringstream time;
    time << object.get_create_time();
    return CreateKey{object.get_create_id(), time.str(), object.get_create_host()};
}

using CreateIndex = std::unordered_map<CreateKey, WZDBObject*, CreateKeyHash>;

// The identity as one text, as a change lost meanwhile is kept by.
std::string key_text(const CreateKey& key)
{
    return std::to_string(key.id) + '|' + key.time + '|' + key.host;
}

// One version of an object: one maker's change at one stamp.
bool same_version(const WZDBObject& a, const WZDBObject& b)
{
    return !a.get_modify_host().empty() && a.get_modify_host() == b.get_modify_host()
           && a.get_modify_time() == b.get_modify_time();
}

// The most copies one pull takes in turn: every host's, each once, in a
// share far larger than a family's.
const int C_MaxPullsPerCycle = 256;

// Whether keeping their version overwrites a change made here that the
// copy had not seen, which the user is then told of (unless it is the
// program's own planning or they hold the same). Of unknown makers, a
// change later than the write of ours the copy merged (theirMerge) and
// than the copy host's write merged here (ourMerge) counts as made here.
bool overwrites_ours(const WZDBObject& ours, const WZDBObject& theirs, const Order& order, const std::string& here,
                     const WZDate& theirMerge, const WZDate& ourMerge, int flags)
{
    if (order.keep != Keep::Theirs || ours.is_planning())
        return false;
    if (order.known) {
        if (!order.apart || ours.get_modify_host() != here)
            return false;
    } else {
        const WZDate& changed = ours.get_modify_time();
        if (!(ours.get_create_time() < changed) || (theirMerge.is_ok() && !(theirMerge < changed))
            || (ourMerge.is_ok() && !(ourMerge < changed)))
            return false;
    }
    return !ours.same_content(theirs, flags);
}

} // namespace

Order wzdb_impl::order_of(const WZDBObject& ours, const WZDBObject& theirs, const std::string& here)
{
    const WZDate& ourStamp = ours.get_modify_time();
    const WZDate& theirStamp = theirs.get_modify_time();
    const auto by = [](const WZDate& a, const WZDate& b) {
        return a < b ? Keep::Theirs : b < a ? Keep::Ours : Keep::Either;
    };
    const std::string& ourHost = ours.get_modify_host();
    const std::string& theirHost = theirs.get_modify_host();
    if (ourHost.empty() || theirHost.empty())
        return Order{by(ourStamp, theirStamp), true, false};
    if (ours.has_order() && theirs.has_order()) {
        const int place = ours.compare_order(theirs);
        if (place == 0)
            return Order{Keep::Either, false, true};
        if (place > 0)
            return Order{Keep::Ours, !ours.includes(theirs), true};
        return Order{Keep::Theirs, !theirs.includes(ours) || theirs.names_unmade_change(ours, here), true};
    }
    // Their version names this host as the maker of a change it never made
    // (forged, or kept by an older program on its own change): it was made
    // apart from ours, and is known by its stamp alone.
    if (theirs.names_unmade_change(ours, here)) {
        Keep keep = by(ours.get_made_at(), theirStamp);
        if (keep == Keep::Either)
            keep = by(ourStamp, theirStamp);
        return Order{keep == Keep::Either ? Keep::Ours : keep, true, true};
    }
    const Keep stamps = by(ourStamp, theirStamp);
    if (stamps == Keep::Either && ourHost == theirHost)
        return Order{Keep::Either, false, true};
    if (theirs.follows(ours))
        return Order{Keep::Theirs, false, true};
    if (ours.follows(theirs))
        return Order{Keep::Ours, false, true};
    Keep keep = by(ours.get_made_at(), theirs.get_made_at());
    if (keep == Keep::Either)
        keep = stamps;
    if (keep == Keep::Either)
        keep = ourHost < theirHost ? Keep::Theirs : Keep::Ours;
    return Order{keep, true, true};
}

// ---------------------------------------------------------------- look-ups

int WZDatabase::get_nexternals() const
{
    return impl->m_external.size();
}

WZExternalDB* WZDatabase::get_external_no(int index) const
{
    if (index < 0 || index >= impl->m_external.size())
        return nullptr;
    return impl->m_external[index];
}

WZExternalDB* WZDatabase::get_external_name(const std::string& fileName) const
{
    for (int i = 0; i < impl->m_external.size(); ++i)
        if (impl->m_external[i] != nullptr && impl->m_external[i]->get_name() == fileName)
            return impl->m_external[i];
    return nullptr;
}

WZExternalDB* WZDatabase::get_external_type(int typeCode) const
{
    for (int i = 0; i < impl->m_external.size(); ++i)
        if (impl->m_external[i] != nullptr && impl->m_external[i]->get_dbtype() == typeCode)
            return impl->m_external[i];
    return nullptr;
}

// ---------------------------------------------------------------- adding and removing

int WZDatabase::add_external(int typeCode, const std::string& fileName, int mode, WZExternalDB*& added)
{
    added = new WZExternalDB(typeCode, fileName);
    impl->m_external.push_back(added);
    mark_changed(WZ_HERE, true);
    if (mode == 1) {
        // Everything in the copy is new to this database.
        impl->m_writeTime.set_blank();
        impl->m_writeHost.clear();
        std::string details;
        const int ret = WZ_PASS_ON(pull(*added, /*allowReplace=*/false, details));
        tell_lost_changes(details);
        if (iswzwarn(ret))
            return ret;
        // A merge may have read the copies again: hand back the one added.
        added = get_external_name(fileName);
        if (added != nullptr)
            added->set_details(details);
        return WZErrC_ok;
    }
    const int ret = WZ_PASS_ON(mode == 0 ? push(*added, /*force=*/false) : pull_all(/*allowReplace=*/false));
    if (iswzwarn(ret))
        return ret;
    added = get_external_name(fileName);
    return WZErrC_ok;
}

int WZDatabase::remove_external(int typeCode)
{
    for (int i = impl->m_external.size() - 1; i >= 0; --i)
        if (impl->m_external[i] == nullptr || impl->m_external[i]->get_dbtype() == typeCode)
            impl->m_external.remove(i);
    mark_changed(WZ_HERE, true);
    return WZErrC_ok;
}

// ---------------------------------------------------------------- push

int WZDatabase::push(WZExternalDB& copy, bool force)
{
    if (!copy.can_push() && !force) {
        // Made at the next save: the copy's times alone do not tell that it
        // lacks this write (not on a host that never replaced or pushed).
        impl->m_pushDue = true;
        return WZErrC_ok;
    }
    std::string text;
    WZ_RETURN_ON_WARN(export_db("", &text, /*refresh=*/false, impl->m_appType));
    cloud_log("---");
    const int written = WZ_PASS_ON(copy.write(text));
    if (iswzwarn(written)) {
        // The log tells what happened: the copy was not written.
        cloud_log("Could not write Linked DB: " + copy.get_name() + ": " + newest_error_text());
        return written;
    }
    cloud_log("Writing Linked DB: " + copy.get_name());
    return WZErrC_ok;
}

int WZDatabase::push_all(bool includeManual, bool force)
{
    // A session that reached no copy is told here that its changes are
    // held back, and why (its pulls found nothing to read).
    tell_clock();
    const int pending = get_wzerror()->get_num_pending();
    std::string failed;
    for (int i = 0; i < impl->m_external.size(); ++i) {
        WZExternalDB* copy = impl->m_external[i];
        if (copy == nullptr)
            return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: ext != nullptr");
        if (!includeManual && copy->get_manual())
            continue;
        const int ret = WZ_PASS_ON(push(*copy, force));
        // A write may judge the clock (a folder's own clock stamps it): a
        // session that ends after its push keeps that too.
        if (WZReferenceClock* judge = copy->get_instance().reference_clock())
            keep_clock_verdict(*judge);
        if (iswzerr(ret))
            return ret;
        // After a warning the other copies are still pushed.
        if (iswzwarn(ret))
            failed += (failed.empty() ? "" : ", ") + copy->get_name() + " (" + newest_error_text() + ")";
    }
    if (failed.empty()) {
        impl->m_pushRetry.succeeded();
        return WZErrC_ok;
    }
    // What was saved here stays due for the copies and is tried again by
    // the update cycle after a wait that doubles with each try made once
    // the wait was over (a save meanwhile does not lengthen it). The user
    // is told once, not at every try, until a push gets through again; the
    // cloud log has every failure.
    impl->m_pushDue = true;
    const bool tell = impl->m_pushRetry.failed(WZDateUtils::now());
    get_wzerror()->clear_since(pending);
    if (!tell)
        return WZErrC_ok;
    return wzwarnuser(WZErrC_FileWrite, WZ_HERE,
                      "Could not write the copy %s. The changes are saved here and are sent with the next save.",
                      failed.c_str());
}

// ---------------------------------------------------------------- pull

std::unique_ptr<WZDatabase> WZDatabase::read_copy(const std::string& text, std::string& why)
{
    std::unique_ptr<WZDatabase> scratch(create_verification_db(impl->m_appType));
    scratch->set_scratch(true);
    std::istringstream is(text);
    ResolveLater later(scratch->impl->m_resolveOnRead); // the merge walks the index only
    const int pending = get_wzerror()->get_num_pending();
    const int read = WZ_CATCH_VALUE(scratch->read(is, /*isPartial=*/false, /*skipSaved=*/false));
    if (!iswzwarn(read))
        return scratch;
    why = unread_reason(text);
    // What the read raised is told by the caller, not left to the user's
    // error chain.
    get_wzerror()->clear_since(pending);
    return nullptr;
}

int WZDatabase::pull(WZExternalDB& copy, bool allowReplace, std::string& details)
{
    if (!copy.is_available())
        return WZErrC_ok;
    const std::string fileName = copy.get_name();
    std::string text;
    std::string host;
    std::unique_ptr<WZDatabase> scratch;
    // A copy that cannot be taken is refused (logged once, naming its host,
    // and not read again until it changes) and the next host's copy is
    // looked at, so that one bad copy keeps no other from being pulled.
    while (!scratch) {
        text = copy.read(host);
        impl->m_copyRead = !text.empty();
        if (text.empty())
            return WZErrC_okFileNotChanged;
        cloud_log("---");
        cloud_log(fileName + " has data.");
        std::string why;
        scratch = read_copy(text, why);
        if (!scratch) {
            details += "Could not read the copy of host " + host + ": " + why + "\n";
            copy.reject(host, why);
            continue;
        }
        const std::string& theirType = scratch->impl->m_appType;
        if (!impl->m_appType.empty() && theirType != impl->m_appType) {
            const std::string why = "it is a " + theirType + " data file, not a " + impl->m_appType + " data file";
            details += "Refused the copy of host " + host + ": " + why + ".\n";
            copy.reject(host, why, /*told=*/true);
            return wzwarnuser(WZErrC_WrongAppType, WZ_HERE,
                              "The copy of host %s of %s is not a %s data file (it is a %s data file).", host.c_str(),
                              fileName.c_str(), impl->m_appType.c_str(), theirType.c_str());
        }
    }
    // The host's copy reads: whatever of the host's did not read before is over.
    copy.accept(host);
    if (WZApplication::release_to_int(wzapplication()->get_release())
        < WZApplication::release_to_int(scratch->impl->m_appRelease)) {
        copy.set_dbwarning(true);
        return WZErrC_ok;
    }

    const WZDate lastPush = copy.get_lastpushtime();          // P
    const WZDate lastReplace = copy.get_lastreptime();        // R
    const WZDate written = scratch->impl->m_writeTime;        // W
    const WZDate writtenClock = scratch->impl->write_clock(); // W as its host's clock read
    const std::string writer = scratch->impl->m_writeHost;    // H
    cloud_log("Our last push " + log_date(copy.get_lastpushclock()));
    cloud_log("Our last merge from " + writer + " was at " + log_date(copy.get_pullclock(writer)));
    cloud_log("They wrote DB on " + writer + " at " + log_date(writtenClock));
    const std::string digest = WZExternalDB::digest_of(text);
    if (!copy.should_pull(written, lastPush, writer, digest)) {
        copy.set_pulltime(written, writer, digest, writtenClock);
        return WZErrC_okFileNotChanged;
    }

    const WZAppStatusSetter status("Syncing...", true, 1000000);
    cloud_log("Getting data...");
    WZDate theirMerge = WZDateUtils::blank_date(); // B
    WZDate theirMergeClock = WZDateUtils::blank_date();
    if (const WZExternalDB* theirs = scratch->get_external_name(fileName)) {
        theirMerge = theirs->get_pulltime(WZApplication::get_hostname());
        theirMergeClock = theirs->get_pullclock(WZApplication::get_hostname());
    }
    cloud_log("They merged data that we wrote at " + log_date(theirMergeClock));

    bool replaceable = false;
    if (allowReplace) {
        if (lastPush.is_ok() && theirMerge.is_ok() && lastPush == theirMerge) {
            cloud_log("Replacing... They got our most recent write.");
            replaceable = true;
        } else if (!lastPush.is_ok()) {
            cloud_log("Replacing... We have not written yet.");
            replaceable = true;
        } else if (lastReplace.is_ok() && lastReplace > lastPush) {
            cloud_log("Our last replace " + log_date(copy.get_lastrepclock()));
            cloud_log("Replacing... We replaced more recently than we wrote");
            replaceable = true;
        }
    }
    std::string missing;
    if (replaceable && has_user_data() && !holds_all_of(*scratch, theirMerge, copy.get_pulltime(writer), missing)) {
        cloud_log("The copy lacks " + missing + " as we hold it, so merging.");
        replaceable = false;
    }

    const bool merging = needs_save() || (impl->m_latestWrite.is_ok() && !(written > impl->m_latestWrite));
    if (merging)
        cloud_log("Another DB was written more recently at " + log_date(impl->m_latestWriteClock) + " so merging.");
    if (!merging && replaceable) {
        cloud_log("Replacing...");
        details += "Loaded new data file written at " + writtenClock.to_string("%C") + ".\n";
        scratch.reset();
        const int replaced = WZ_PASS_ON(replace_file(text));
        if (iswzwarn(replaced))
            return replaced;
        if (replaced != WZErrC_ok) {
            WZCloudService::reset_all();
            return WZErrC_ok;
        }
        impl->m_syncState = 2;
        impl->m_replacedDigest = digest;
        WZ_RETURN_ON_WARN(pull_complete());
        impl->m_pushDue = false; // what was here is in the copy, or was no user data
        return WZErrC_okFileChanged;
    }

    cloud_log("Merging...");
    details += "Merged my data with data written at " + writtenClock.to_string("%C") + ".\n";
    impl->m_syncState = 3;
    // Changes of ours that no copy has yet are saved with the merge, which
    // pushes nothing: they stay due for the next push.
    const bool oursDue = needs_save() || impl->m_pushDue;
    bool took = false;
    WZ_RETURN_ON_WARN(merge_copy(*scratch, theirMerge, copy.get_pulltime(writer), details, &took));
    copy.set_pulltime(written, writer, digest, writtenClock);
    impl->raise_latest_write(written, writtenClock);
    // What the copy's host had seen, this host has now seen.
    impl->see_stamp(scratch->impl->m_newestStamp);
    if (!took) {
        // Nothing here changed: no write, so no copy of ours is sent again
        // for it (two hosts would keep each other's copies new for ever).
        cloud_log("Nothing new in it.");
        return WZErrC_okFileNotChanged;
    }
    mark_db_structure_change(*this);
    WZ_RETURN_ON_WARN(initialise(true));
    WZ_RETURN_ON_WARN(pull_complete());
    impl->m_pushDue = oursDue;
    return WZErrC_ok;
}

bool WZDatabase::holds_all_of(const WZDatabase& scratch, const WZDate& theirMerge, const WZDate& ourMerge,
                              std::string& missing) const
{
    const std::string here = WZApplication::get_hostname();
    CreateIndex theirs;
    theirs.reserve(static_cast<size_t>(scratch.impl->m_object.size()));
    for (int i = 0; i < scratch.impl->m_object.size(); ++i)
        theirs.emplace(create_key(*scratch.impl->m_object[i]), scratch.impl->m_object[i]);
    for (int i = 0; i < impl->m_object.size(); ++i) {
        const WZDBObject& ours = *impl->m_object[i];
        const auto found = theirs.find(create_key(ours));
        if (found == theirs.end()) {
            missing = "object " + std::to_string(ours.get_id());
            return false;
        }
        const Order order = order_of(ours, *found->second, here);
        // A version of an earlier build made from ours includes what ours
        // did only once a merge joins them, which a replace would drop.
        if (order.keep == Keep::Ours
            || overwrites_ours(ours, *found->second, order, here, theirMerge, ourMerge, impl->m_appFileVersion)
            || found->second->gains_from(ours)) {
            missing = "object " + std::to_string(ours.get_id());
            return false;
        }
    }
    return true;
}

int WZDatabase::merge_copy(WZDatabase& scratch, const WZDate& theirMerge, const WZDate& ourMerge, std::string& details,
                           bool* took)
{
    (void)details;
    int joined = 0;
    int added = 0;
    int updated = 0;
    int collisions = 0;
    const int nextId = scratch.impl->m_uniqueId;
    const std::string here = WZApplication::get_hostname();
    // This database's objects by creation identity, built once and kept in
    // step as objects are replaced.
    CreateIndex ours;
    ours.reserve(static_cast<size_t>(impl->m_object.size()));
    for (int i = 0; i < impl->m_object.size(); ++i)
        ours.emplace(create_key(*impl->m_object[i]), impl->m_object[i]);

    for (int i = 0; i < scratch.impl->m_object.size(); ++i) {
        WZDBObject& remote = *scratch.impl->m_object[i];
        const CreateKey key = create_key(remote);
        // The same object is found by its creation identity wherever it
        // lives here (the hosts may have moved it to other ids); only then
        // is the remote id looked at: free, the object is new here; held
        // by another object, that one moves aside.
        const auto found = ours.find(key);
        if (found == ours.end()) {
            if (impl->m_object.find_value(remote.get_id()) == nullptr)
                ++added;
            else
                ++collisions;
            WZ_RETURN_ON_WARN(copy_in(remote, nextId));
            if (WZDBObject* copied = impl->m_object.find_value(remote.get_id()))
                ours.emplace(key, copied);
            continue;
        }
        WZDBObject* local = found->second;
        const Order order = order_of(*local, remote, here);
        const bool ordered = local->has_order() && remote.has_order();
        if (order.keep != Keep::Theirs) {
            // The same version, or ours wins: it includes what both did; a
            // version of an earlier build, what the one it was made from did.
            if (ordered && local->join_included(remote, /*withHead=*/order.keep == Keep::Either))
                ++joined;
            else if (order.keep == Keep::Ours && local->join_made_from(remote))
                ++joined;
            continue;
        }
        // Theirs, of an earlier build, made from ours: it includes what ours did.
        remote.join_made_from(*local);
        ++updated;
        // A change made here that the copy's version overwrites unseen is
        // told when the pull ends, unless both made the same change, and
        // named as the user knows the object. Only a change of the user's
        // counts: the planning each host redoes for itself (is_planning) is
        // no loss, and an object the user knows by no name (get_summary
        // empty) is logged, never told as an "item" nobody can find.
        if (overwrites_ours(*local, remote, order, here, theirMerge, ourMerge, impl->m_appFileVersion)) {
            const std::string summary = local->get_summary();
            if (summary.empty()) {
                cloud_log("Replaced a change here of object " + std::to_string(local->get_id()) + ".");
            } else {
                Impl::LostChange lost;
                lost.key = key_text(key);
                lost.version.reset(dynamic_cast<WZDBObject*>(local->clone_class()));
                lost.summary = summary;
                lost.forged = remote.names_unmade_change(*local, here);
                if (lost.version)
                    impl->m_lostChanges.push_back(std::move(lost));
            }
        }
        // Theirs wins and keeps what ours included, all but our own change.
        if (ordered)
            remote.join_included(*local, /*withHead=*/false);
        // The local object takes the remote one's data and keeps its own id
        // (so that no id is held twice) and its place, so that its parent,
        // children and containers still find it.
        const int localId = local->get_id();
        if (local->get_class_id() == remote.get_class_id()) {
            WZ_RETURN_ON_WARN(local->derived_assign(remote, impl->m_appFileVersion));
            local->take_id(localId);
            continue;
        }
        std::string objectText;
        WZ_RETURN_ON_WARN(remote.object_to_string(objectText, impl->m_appFileVersion));
        WZObject* made = nullptr;
        const int read = WZ_CATCH_VALUE(WZObject::object_from_string(objectText, made, impl->m_appFileVersion));
        std::unique_ptr<WZObject> owner(made);
        WZ_RETURN_ON_WARN(read);
        WZDBObject* replacement = dynamic_cast<WZDBObject*>(made);
        if (replacement == nullptr || impl->m_object.find_value(localId) != local)
            continue;
        replacement->take_id(localId);
        owner.release();
        ours[key] = replacement;
        for (int j = 0; j < impl->m_object.size(); ++j)
            if (impl->m_object[j]->get_parent() == local)
                impl->m_object[j]->set_parent_ptr(nullptr, this);
        impl->m_object.add(replacement, localId); // deletes the local object
    }
    if (get_modify_time() < scratch.get_modify_time()) {
        WZ_RETURN_ON_WARN(pull_db_data(scratch));
        ++updated;
    }
    cloud_log("New Entries: " + std::to_string(added));
    cloud_log("Updated Entries: " + std::to_string(updated));
    cloud_log("Collisions: " + std::to_string(collisions));
    if (took != nullptr)
        *took = added + updated + collisions + joined > 0;
    return WZErrC_ok;
}

void WZDatabase::tell_lost_changes(std::string& details)
{
    if (impl->m_lostChanges.empty())
        return;
    std::unordered_map<std::string, const WZDBObject*> held;
    for (const auto& lost : impl->m_lostChanges)
        held.emplace(lost.key, nullptr);
    for (int i = 0; i < impl->m_object.size(); ++i) {
        const auto found = held.find(key_text(create_key(*impl->m_object[i])));
        if (found != held.end())
            found->second = impl->m_object[i];
    }
    const std::string here = WZApplication::get_hostname();
    std::string replaced;
    int count = 0;
    for (const auto& lost : impl->m_lostChanges) {
        // Decided by the version held now, whatever order the copies came
        // in: it is the one kept over every version met, and includes
        // what each of them included (the joins of the merge). The change
        // is no loss when that version is it, or was made after seeing it;
        // a version that merely holds it, met on the way, tells nothing.
        // A version that names a change here later than the one lost (a
        // claim no host made) does not show that it saw it.
        const WZDBObject* now = held[lost.key];
        if (!lost.forged && now != nullptr && !now->names_unmade_change(*lost.version, here)
            && (same_version(*now, *lost.version) || now->includes(*lost.version)))
            continue;
        ++count;
        replaced += (replaced.empty() ? "" : ", ") + lost.summary;
    }
    impl->m_lostChanges.clear();
    if (count == 0)
        return;
    const std::string text = "Changes made here replaced by later changes of another device: " + replaced + ".";
    cloud_log(text);
    details += text + "\n";
    impl->m_replacedChanges += count;
}

int WZDatabase::copy_in(const WZDBObject& remote, int remoteNextId)
{
    if (remote.get_id() >= impl->m_uniqueId)
        impl->m_uniqueId = remote.get_id() + 1;
    if (remoteNextId >= 0 && remoteNextId > impl->m_uniqueId)
        impl->m_uniqueId = remoteNextId;
    if (WZDBObject* held = impl->m_object.find_value(remote.get_id()))
        WZ_RETURN_ON_WARN(change_id(*held, allocate_id()));
    WZDBObject* copy = dynamic_cast<WZDBObject*>(remote.clone_class());
    if (copy == nullptr)
        return wzerror(WZErrC_DynamicCast, WZ_HERE, "Failed to create new object.");
    impl->m_object.add(copy, remote.get_id());
    return WZErrC_ok;
}

int WZDatabase::clone_external_object(const WZDBObject& remote, int remoteNextId)
{
    WZ_RETURN_ON_WARN(copy_in(remote, remoteNextId));
    WZ_RETURN_ON_WARN(update_vars(remote.get_id(), false));
    WZ_RETURN_ON_WARN(resolve_containers());
    return WZErrC_ok;
}

int WZDatabase::pull_db_data(const WZDatabase& other)
{
    if (other.impl->m_uniqueId > impl->m_uniqueId)
        impl->m_uniqueId = other.impl->m_uniqueId;
    return WZErrC_ok;
}

int WZDatabase::pull_complete()
{
    // The pulled state is saved as it is: it is no change of ours to push.
    const bool pushDue = impl->m_pushDue;
    WZ_RETURN_ON_WARN(clean_intermediate(/*keepPartial=*/false, /*clean=*/true));
    WZ_RETURN_ON_WARN(save(/*push=*/false, /*includeManual=*/false, /*validate=*/false));
    impl->m_pushDue = pushDue;
    impl->journal_caught_up();
    impl->m_firstPartialWrite = true;
    impl->m_lastFullWrite = impl->m_lastPartialWrite;
    return WZErrC_ok;
}

int WZDatabase::pull_all(bool allowReplace)
{
    impl->m_syncState = 1;
    WZCloudInstance::refresh_cloud();
    if (object_edited())
        return WZErrC_ok;
    // Every host's copy with news is taken in turn: a cycle that took only
    // the first would leave a host whose copy comes late behind two others
    // that keep changing. What the copies replaced of ours is told once all
    // are met (a later copy may show it was built upon).
    std::string lastDetails;
    std::string lastName;
    for (int i = 0; i < impl->m_external.size(); ++i) {
        // An unavailable target (an unset share) does not keep the other
        // copies from being pulled.
        if (impl->m_external[i] == nullptr || !impl->m_external[i]->is_available())
            continue;
        const std::string fileName = impl->m_external[i]->get_name();
        const int type = impl->m_external[i]->get_dbtype();
        // A replace read the copies again: they are found by name.
        const auto for_named = [&](auto step) {
            for (int j = 0; j < impl->m_external.size(); ++j)
                if (impl->m_external[j] != nullptr && impl->m_external[j]->get_name() == fileName)
                    step(*impl->m_external[j]);
        };
        for (int pulls = 0; pulls < C_MaxPullsPerCycle; ++pulls) {
            WZExternalDB* copy = nullptr;
            for (int j = 0; j < impl->m_external.size() && copy == nullptr; ++j)
                if (impl->m_external[j] != nullptr && impl->m_external[j]->get_name() == fileName
                    && impl->m_external[j]->get_dbtype() == type)
                    copy = impl->m_external[j];
            if (copy == nullptr)
                break;
            std::string details;
            impl->m_copyRead = false;
            const int ret = WZ_PASS_ON(pull(*copy, allowReplace, details));
            if (iswzerr(ret))
                return ret;
            // A warning (a copy refused) goes to the caller, who tells the user.
            if (iswzwarn(ret)) {
                WZCloudService::reset_all();
                tell_lost_changes(details);
                for_named([&](WZExternalDB& named) { named.set_details(details); });
                return ret;
            }
            // No host's copy left to read, or the target could not be used
            // (the details say why when a copy did not read).
            if (!impl->m_copyRead) {
                for_named([&](WZExternalDB& named) { named.set_details(details); });
                break;
            }
            if (ret == WZErrC_okFileNotChanged)
                continue;
            lastName = fileName;
            lastDetails = details;
            if (ret == WZErrC_okFileChanged) {
                WZDate clock;
                const WZDate replacedAt = stamp_change(&clock);
                for_named([&](WZExternalDB& named) {
                    named.mark_replace(replacedAt, clock);
                    named.set_pulltime(impl->m_writeTime, impl->m_writeHost, impl->m_replacedDigest,
                                       impl->write_clock());
                    named.set_details(details);
                });
                impl->raise_latest_write(impl->m_writeTime, impl->write_clock());
                continue;
            }
            for_named([&](WZExternalDB& named) { named.set_details(details); });
        }
    }
    std::string told;
    tell_lost_changes(told);
    if (!told.empty())
        for (int j = 0; j < impl->m_external.size(); ++j)
            if (impl->m_external[j] != nullptr && impl->m_external[j]->get_name() == lastName)
                impl->m_external[j]->set_details(lastDetails + told);
    tell_clock();
    return WZ_PASS_ON(tell_unread_copies());
}

namespace {

// The judges of the sources the copies go to, each once.
std::vector<WZReferenceClock*> judges_of(const WZPtrArray<WZExternalDB>& copies)
{
    std::vector<WZReferenceClock*> judges;
    for (int i = 0; i < copies.size(); ++i) {
        WZReferenceClock* judge = copies[i] != nullptr ? copies[i]->get_instance().reference_clock() : nullptr;
        if (judge != nullptr && std::find(judges.begin(), judges.end(), judge) == judges.end())
            judges.push_back(judge);
    }
    return judges;
}

} // namespace

WZDate WZDatabase::bound_clock(const WZDate& clock) const
{
    const std::vector<WZReferenceClock*> judges = judges_of(impl->m_external);
    return WZReferenceClock::bound(std::vector<const WZReferenceClock*>(judges.begin(), judges.end()), clock);
}

void WZDatabase::tell_clock()
{
    for (WZReferenceClock* judge : judges_of(impl->m_external)) {
        // A clock found wrong (ahead or behind what judges it, or differing
        // from the one other device's) is told once, in the log and on a
        // line of its own after every copy's details (what they say of this
        // pull, or of a copy that did not read, stays).
        const std::string clock = judge->take_news();
        if (!clock.empty()) {
            cloud_log(clock);
            for (int j = 0; j < impl->m_external.size(); ++j)
                if (impl->m_external[j] != nullptr)
                    impl->m_external[j]->add_details_line(clock);
        }
        keep_clock_verdict(*judge);
    }
}

int WZDatabase::tell_unread_copies()
{
    // Once per host and episode (see WZCFile::accept), whatever number of
    // its copies did not read meanwhile, and however many cycles meet them.
    std::string text;
    for (int i = 0; i < impl->m_external.size(); ++i) {
        WZExternalDB* copy = impl->m_external[i];
        if (copy == nullptr)
            continue;
        for (const auto& unread : copy->take_untold_copies()) {
            const std::string& host = unread.first;
            text += text.empty() ? "" : "\n";
            // No host: the index, which lists every other device's copy.
            if (host.empty())
                text += "Could not read the list of the copies of " + copy->get_name()
                        + ": what was done on the other devices since it last read is not here yet. It comes in as "
                          "soon as the list reads. Why: "
                        + unread.second;
            else
                text += "Could not read the copy of " + copy->get_name() + " from " + host + ": what was done on "
                        + host + " since its last copy that read is not here yet. It comes in as soon as a copy from "
                        + host + " reads. Why: " + unread.second;
        }
    }
    if (text.empty())
        return WZErrC_ok;
    return wzwarnuser(WZErrC_FileRead, WZ_HERE, "%s", text.c_str());
}

bool WZDatabase::has_unread_copy() const
{
    for (int i = 0; i < impl->m_external.size(); ++i)
        if (impl->m_external[i] != nullptr && impl->m_external[i]->has_unread_copy())
            return true;
    return false;
}

// ---------------------------------------------------------------- states

int WZDatabase::sync_state() const
{
    return impl->m_syncState;
}

int WZDatabase::replaced_changes() const
{
    return impl->m_replacedChanges;
}

void WZDatabase::clear_replaced_changes()
{
    impl->m_replacedChanges = 0;
}

bool WZDatabase::needs_push() const
{
    if (needs_save())
        return true;
    // A copy the target took but then could not send on (a web drive that
    // refuses the upload) is not sent either: the push stays due until one
    // gets through.
    for (int i = 0; i < impl->m_external.size(); ++i) {
        const WZExternalDB* copy = impl->m_external[i];
        if (copy != nullptr && copy->is_available()
            && (impl->m_pushDue || copy->should_push(impl->m_writeTime) || copy->push_refused()))
            return true;
    }
    return false;
}

bool WZDatabase::push_retry_due(bool includeManual, bool afterWait) const
{
    if (!impl->m_isLoaded || impl->m_readOnly || needs_save())
        return false;
    if (afterWait && impl->m_pushRetry.waiting(WZDateUtils::now()))
        return false;
    for (int i = 0; i < impl->m_external.size(); ++i) {
        const WZExternalDB* copy = impl->m_external[i];
        if (copy != nullptr && (includeManual || !copy->get_manual()) && copy->can_push()
            && (impl->m_pushDue || copy->should_push(impl->m_writeTime)))
            return true;
    }
    return false;
}

bool WZDatabase::push_refused() const
{
    for (int i = 0; i < impl->m_external.size(); ++i) {
        const WZExternalDB* copy = impl->m_external[i];
        if (copy != nullptr && copy->push_refused())
            return true;
    }
    return false;
}

void WZDatabase::retry_refused_pushes()
{
    for (int i = 0; i < impl->m_external.size(); ++i) {
        WZExternalDB* copy = impl->m_external[i];
        if (copy != nullptr && copy->push_refused())
            copy->retry_push();
    }
}

bool WZDatabase::is_syncing() const
{
    for (int i = 0; i < impl->m_external.size(); ++i) {
        const WZExternalDB* copy = impl->m_external[i];
        if (copy != nullptr && (copy->download_in_progress() || copy->upload_in_progress()))
            return true;
    }
    return false;
}

int WZDatabase::get_cloud_state() const
{
    bool initialising = false;
    bool uploading = false;
    bool downloading = false;
    for (int i = 0; i < impl->m_external.size(); ++i) {
        if (impl->m_external[i] == nullptr)
            continue;
        switch (impl->m_external[i]->get_state()) {
        case WZExternalDB::E_Unavailable:
            return WZExternalDB::E_Unavailable;
        case WZExternalDB::E_Initialising:
            initialising = true;
            break;
        case WZExternalDB::E_Uploading:
            uploading = true;
            break;
        case WZExternalDB::E_Downloading:
            downloading = true;
            break;
        default:
            break;
        }
    }
    if (initialising)
        return WZExternalDB::E_Initialising;
    if (uploading)
        return WZExternalDB::E_Uploading;
    if (downloading)
        return WZExternalDB::E_Downloading;
    return WZExternalDB::E_Ready;
}

bool WZDatabase::has_ext_data()
{
    for (int i = 0; i < impl->m_external.size(); ++i)
        if (impl->m_external[i] != nullptr && impl->m_external[i]->has_data())
            return true;
    return false;
}

std::string WZDatabase::get_merge_details() const
{
    const std::string dashes = "--------------\n";
    std::string text;
    for (int i = 0; i < impl->m_external.size(); ++i) {
        const WZExternalDB* copy = impl->m_external[i];
        if (copy == nullptr)
            continue;
        if (!text.empty())
            text += dashes;
        text += copy->get_details() + "\n";
        text += copy->debug_info();
    }
    return text + dashes + wzlog()->read(WZCloudService::C_CloudLog);
}
