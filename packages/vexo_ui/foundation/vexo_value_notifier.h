#pragma once

// VexoValueNotifier<T>: the value notifier views follow, the platform's async::ValueNotifier under
// the name the kit's controls use (see platform/async/value_notifier.h).
//
//     VexoValueNotifier<int> unread{0};
//     auto subscription = unread.changes().listen([badge](const int &count) { badge->setCount(count); });
//     unread.setValue(7);   // the badge reads 7 at once

#include "platform/async/value_notifier.h"

namespace vexo {

template <class T>
using VexoValueNotifier = async::ValueNotifier<T>;

}  // namespace vexo
