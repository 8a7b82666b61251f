#pragma once

// What a directory row hands to the workspace host when the operator acts on an entry: the
// preview, then the call and the listen-in, whose futures the row neither waits for nor handles
// (the host reports its own failures). And the one rule of who may be listened in on.
//
//     if (canListenIn(target, spyDepartmentIds)) actions.listenIn(target).ignore();
//
// Callbacks run on the UI thread.

#include <QSet>
#include <QString>
#include <functional>

#include "client_operator/directory/client_operator_directory_entry.h"
#include "platform/async/future.h"

namespace vexo {

struct ClientOperatorDirectoryActions {
    std::function<void(const ClientOperatorDirectoryTarget &)> preview;
    std::function<async::Future<void>(const ClientOperatorDirectoryTarget &)> call;
    std::function<async::Future<void>(const ClientOperatorDirectoryTarget &)> listenIn;
};

// A user whose department, in canonical form and not empty, is among the spy department ids in
// canonical form; never a group number.
bool canListenIn(const ClientOperatorDirectoryTarget &target, const QSet<QString> &spyDepartmentIds);

}  // namespace vexo
