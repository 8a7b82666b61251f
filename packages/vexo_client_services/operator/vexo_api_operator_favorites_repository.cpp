#include "vexo_client_services/operator/vexo_api_operator_favorites_repository.h"

#include <google/protobuf/struct.pb.h>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_client_services/repository_error_mapping.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::OperatorServiceListDataRequest;
using ::vexo::v1alpha6::OperatorServiceListDataResponse;
using ::vexo::v1alpha6::OperatorServiceSaveDataRequest;
using ::vexo::v1alpha6::OperatorServiceSaveDataResponse;
using Result = VexoClientResult<OperatorFavoritesSnapshot>;
using State = VexoApiOperatorFavoritesRepository::State;

const char entryKey[] = "favoriteIds";
const char userField[] = "favoriteUserIds";
const char groupNumberField[] = "favoriteGroupNumberIds";
const QString listOperation = QStringLiteral("operator.favorites.list");

// The favourites mapper: the retry class decides the RPC errors; a store entry of another shape
// and a refused id have codes of their own.
VexoClientFailure favoritesFailure(const std::exception_ptr &error, const QString &operation,
                                   value::ValueMap details = {}) {
    const VexoClientFailure mapped = mapRepositoryError(
        error, operation, VexoClientRetryClasses::operatorFavorites(), false, std::move(details));
    std::optional<QString> code;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const FormatError &) {
        code = QStringLiteral("operator.favorites.invalid_data");
    } catch (const ArgumentError &) {
        code = QStringLiteral("operator.favorites.invalid_id");
    } catch (...) {
    }
    if (!code) return mapped;
    return VexoClientFailure(
        *code, mapped.message(), mapped.operation(), mapped.source(),
        {.details = mapped.details(), .cause = mapped.cause(), .stackTrace = mapped.stackTrace()});
}

bool isRevisionConflict(const std::exception_ptr &error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const api::ConnectException &connect) {
        return connect.code() == api::ConnectCode::aborted ||
               connect.code() == api::ConnectCode::failedPrecondition;
    } catch (...) {
    }
    return false;
}

qint64 checkedRevision(qint64 revision) {
    if (revision < 0) {
        throw FormatError(QStringLiteral("Operator favorites revision must not be negative: ") +
                          QString::number(revision) + QLatin1Char('.'));
    }
    return revision;
}

QStringList listField(const google::protobuf::Struct &value, const char *field) {
    const auto found = value.fields().find(field);
    if (found == value.fields().end()) return {};
    const QString name = QString::fromLatin1(field);
    if (found->second.kind_case() != google::protobuf::Value::kListValue) {
        throw FormatError(QStringLiteral("Operator favorites field ") + name +
                          QStringLiteral(" is not a list."));
    }
    QStringList ids;
    for (const google::protobuf::Value &element : found->second.list_value().values()) {
        if (element.kind_case() != google::protobuf::Value::kStringValue) {
            throw FormatError(QStringLiteral("Operator favorites field ") + name +
                              QStringLiteral(" contains a non-string value."));
        }
        ids.append(QString::fromStdString(element.string_value()));
    }
    return ids;
}

OperatorFavoritesSnapshot snapshotOf(const OperatorServiceListDataResponse &response) {
    const auto found = response.store().find(entryKey);
    if (found == response.store().end()) return OperatorFavoritesSnapshot();
    const qint64 revision = checkedRevision(found->second.revision());
    const google::protobuf::Struct &value = found->second.value();  // the empty Struct when unset
    return OperatorFavoritesSnapshot(
        OperatorFavoriteIds(listField(value, userField), listField(value, groupNumberField)), revision);
}

void addList(google::protobuf::Struct &value, const char *field, const QStringList &ids) {
    google::protobuf::ListValue *list = (*value.mutable_fields())[field].mutable_list_value();
    for (const QString &id : ids) list->add_values()->set_string_value(id.toStdString());
}

// The list with the id added (unless an id equal in lower case is there) or every such id removed.
QStringList changedList(const QStringList &ids, const QString &id, bool favorite) {
    const QString lower = text::toLowerCase(id);
    QStringList out;
    bool present = false;
    for (const QString &kept : ids) {
        const bool same = text::toLowerCase(kept) == lower;
        present = present || same;
        if (!(same && !favorite)) out.append(kept);
    }
    if (favorite && !present) out.append(id);
    return out;
}

Result closedResult(const State &state) {
    return VexoClientFailureResult(state.core.closedFailure());
}

// One read of the store entry; its answer becomes the current snapshot.
async::Future<Result> refresh(std::shared_ptr<State> state) {
    if (state->core.isClosed()) co_return closedResult(*state);
    std::exception_ptr error;
    try {
        OperatorServiceListDataRequest request;
        request.add_data_ids(entryKey);
        api::ConnectCallOptions options = state->attemptOptions();
        async::CancellationSignal deadline = *options.signal;
        async::Future<OperatorServiceListDataResponse> call =
            state->operators.listData(request, std::move(options));
        std::optional<OperatorServiceListDataResponse> response;
        std::exception_ptr callError;
        try {
            response.emplace(co_await std::move(call));
        } catch (...) {
            callError = std::current_exception();
        }
        deadline.cancel();
        if (callError) std::rethrow_exception(callError);
        if (state->core.isClosed()) co_return closedResult(*state);
        OperatorFavoritesSnapshot snapshot = snapshotOf(*response);
        state->publish(snapshot);
        co_return VexoClientSuccess<OperatorFavoritesSnapshot>(std::move(snapshot));
    } catch (...) {
        error = std::current_exception();
    }
    if (state->core.isClosed()) co_return closedResult(*state);
    co_return VexoClientFailureResult(favoritesFailure(error, listOperation));
}

// One save of both lists over `revision`; nothing when the repository closed meanwhile. Throws
// the call's error and the format error of a negative revision.
async::Future<std::optional<OperatorFavoritesSnapshot>> save(std::shared_ptr<State> state,
                                                             OperatorFavoriteIds favorites, qint64 revision) {
    OperatorServiceSaveDataRequest request;
    request.set_key(entryKey);
    addList(*request.mutable_value(), userField, favorites.userIds());
    addList(*request.mutable_value(), groupNumberField, favorites.groupNumberIds());
    request.set_revision(static_cast<std::int32_t>(revision));
    api::ConnectCallOptions options = state->attemptOptions();
    async::CancellationSignal deadline = *options.signal;
    async::Future<OperatorServiceSaveDataResponse> call =
        state->operators.saveData(request, std::move(options));
    std::optional<OperatorServiceSaveDataResponse> response;
    std::exception_ptr error;
    try {
        response.emplace(co_await std::move(call));
    } catch (...) {
        error = std::current_exception();
    }
    deadline.cancel();
    if (error) std::rethrow_exception(error);
    if (state->core.isClosed()) co_return std::nullopt;
    OperatorFavoritesSnapshot snapshot(std::move(favorites), checkedRevision(response->revision()));
    state->publish(snapshot);
    co_return snapshot;
}

OperatorFavoriteIds changed(const OperatorFavoriteIds &current, bool users, const QString &id,
                            bool favorite) {
    return users
               ? OperatorFavoriteIds(changedList(current.userIds(), id, favorite), current.groupNumberIds())
               : OperatorFavoriteIds(current.userIds(), changedList(current.groupNumberIds(), id, favorite));
}

async::Future<Result> loadTurn(std::shared_ptr<State> state, VexoClientRefreshPolicy policy) {
    if (state->core.isClosed()) co_return closedResult(*state);
    if (policy == VexoClientRefreshPolicy::cacheFirst && state->loaded) {
        co_return VexoClientSuccess<OperatorFavoritesSnapshot>(state->current);
    }
    async::Future<Result> read = refresh(state);
    Result result = co_await std::move(read);
    if (result.isFailure() && policy == VexoClientRefreshPolicy::networkFirst && state->loaded &&
        !state->core.isClosed()) {
        co_return VexoClientSuccess<OperatorFavoritesSnapshot>(state->current);
    }
    co_return result;
}

async::Future<Result> writeTurn(std::shared_ptr<State> state, bool users, QString id, bool favorite,
                                QString operation) {
    if (state->core.isClosed()) co_return closedResult(*state);
    if (id.isEmpty()) {
        co_return VexoClientFailureResult(VexoClientFailure(
            QStringLiteral("operator.favorites.invalid_id"),
            QStringLiteral("Favorite identifier must not be empty."), operation, QStringLiteral("operator")));
    }
    if (!state->loaded) {
        async::Future<Result> read = refresh(state);
        Result first = co_await std::move(read);
        if (first.isFailure()) co_return first;
    }
    for (int round = 0; round < 2; ++round) {
        const bool retry = round == 1;
        if (retry) {
            async::Future<Result> read = refresh(state);
            Result fresh = co_await std::move(read);
            if (fresh.isFailure()) co_return fresh;
        }
        const OperatorFavoritesSnapshot base = state->current;
        OperatorFavoriteIds next = changed(base.favorites(), users, id, favorite);
        if (next == base.favorites()) co_return VexoClientSuccess<OperatorFavoritesSnapshot>(base);
        std::exception_ptr error;
        try {
            async::Future<std::optional<OperatorFavoritesSnapshot>> saving =
                save(state, std::move(next), base.revision());
            std::optional<OperatorFavoritesSnapshot> saved = co_await std::move(saving);
            if (!saved) co_return closedResult(*state);
            co_return VexoClientSuccess<OperatorFavoritesSnapshot>(std::move(*saved));
        } catch (...) {
            error = std::current_exception();
        }
        if (state->core.isClosed()) co_return closedResult(*state);
        if (retry) {
            co_return VexoClientFailureResult(favoritesFailure(
                error, operation, value::ValueMap({{QStringLiteral("conflictRetry"), value::Value(true)}})));
        }
        if (!isRevisionConflict(error)) co_return VexoClientFailureResult(favoritesFailure(error, operation));
    }
    co_return closedResult(*state);  // not reached: the second round always answers
}

async::Future<void> drain(std::shared_ptr<State> state) {
    co_await state->chain.idle();
    state->current = OperatorFavoritesSnapshot();
    state->loaded = false;
    co_await state->snapshots.close();
}

}  // namespace

State::State(async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
             async::Duration requestTimeout)
    : scheduler(scheduler),
      core(scheduler, {.transport = transport,
                       .requestTimeout = requestTimeout,
                       .timeoutReason = QStringLiteral("Operator favorites request timed out."),
                       .closeReason = QStringLiteral("Operator favorites repository closed."),
                       .closedFailure = VexoClientClosedFailures::operatorFavorites(),
                       .retryClass = VexoClientRetryClasses::operatorFavorites()}),
      operators(transport) {}

void State::publish(OperatorFavoritesSnapshot snapshot) {
    const bool changedSnapshot = !(snapshot == current);
    current = std::move(snapshot);
    loaded = true;
    if (changedSnapshot && !core.isClosed()) snapshots.add(current);
}

api::ConnectCallOptions State::attemptOptions() const {
    return {.signal = api::connectDeadlineSignal(scheduler, core.requestTimeout(), &core.cancellation(),
                                                 QStringLiteral("Operator favorites request timed out."))};
}

VexoApiOperatorFavoritesRepository::VexoApiOperatorFavoritesRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : state_(std::make_shared<State>(scheduler, std::move(transport), requestTimeout)) {}

async::Future<Result> VexoApiOperatorFavoritesRepository::load(VexoClientRefreshPolicy policy) {
    if (state_->core.isClosed()) return async::Future<Result>::completed(closedResult(*state_));
    if (policy == VexoClientRefreshPolicy::cacheOnly ||
        (policy == VexoClientRefreshPolicy::cacheFirst && state_->loaded)) {
        return async::Future<Result>::completed(
            VexoClientSuccess<OperatorFavoritesSnapshot>(state_->current));
    }
    return state_->chain.run([state = state_, policy] { return loadTurn(state, policy); });
}

async::Future<Result> VexoApiOperatorFavoritesRepository::setUserFavorite(QString userId, bool favorite) {
    return write(List::users, std::move(userId), favorite, QStringLiteral("operator.favorites.save_user"));
}

async::Future<Result> VexoApiOperatorFavoritesRepository::setGroupNumberFavorite(QString groupNumberId,
                                                                                 bool favorite) {
    return write(List::groupNumbers, std::move(groupNumberId), favorite,
                 QStringLiteral("operator.favorites.save_group_number"));
}

async::Future<Result> VexoApiOperatorFavoritesRepository::write(List list, QString id, bool favorite,
                                                                QString operation) {
    return state_->chain.run(
        [state = state_, users = list == List::users, id = text::trim(id), favorite,
         operation = std::move(operation)] { return writeTurn(state, users, id, favorite, operation); });
}

async::Future<void> VexoApiOperatorFavoritesRepository::close() {
    return state_->core.close([state = state_] { return drain(state); });
}

}  // namespace vexo
