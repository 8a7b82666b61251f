#include "client_supervisor/navigation/client_supervisor_route.h"

#include <QHashFunctions>
#include <array>
#include <utility>

#include "client_supervisor/navigation/client_supervisor_identifiers.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

using Section = ClientSupervisorSection;
using Kind = ClientSupervisorRouteKind;

const QLatin1String supervisorWorkspace("supervisor");
const QLatin1String newWord("new");
const QLatin1String editWord("edit");
const QLatin1String userWord("user");

// What follows a section: its entity word, and whether it has a creator and an editor.
struct SectionGrammar {
    QLatin1String id;
    std::optional<QLatin1String> entity;
    bool acceptsNew;
    bool acceptsEdit;
};

const std::array<SectionGrammar, 8> sections{{
    {Section::outboundCampaigns, QLatin1String("campaign"), true, true},
    {Section::inboundCampaigns, QLatin1String("campaign"), true, true},
    {Section::groupNumbers, QLatin1String("group"), false, false},
    {Section::tasks, QLatin1String("queue"), true, true},
    {Section::departments, QLatin1String("department"), false, false},
    // The call limits editor has a bare "edit" of its own.
    {Section::groupNumberLimits, std::nullopt, false, false},
    {Section::callHistory, std::nullopt, false, false},
    {Section::statusHistory, std::nullopt, false, false},
}};

// "campaigns" needs no entry: like any other unknown name it becomes the default section.
struct Alias {
    QLatin1String from;
    QLatin1String to;
};
const std::array<Alias, 2> aliases{
    {{QLatin1String("operators"), Section::departments}, {QLatin1String("queues"), Section::tasks}}};

const SectionGrammar *grammarOf(const QString &section) {
    for (const auto &grammar : sections) {
        if (section == grammar.id) return &grammar;
    }
    return nullptr;
}

// Always one of the eight section ids.
QString normalizeSection(const std::optional<QString> &candidate) {
    if (!candidate) return Section::outboundCampaigns;
    for (const auto &alias : aliases) {
        if (*candidate == alias.from) return alias.to;
    }
    if (grammarOf(*candidate) != nullptr) return *candidate;
    return Section::outboundCampaigns;
}

bool isBlank(const QString &value) {
    return text::trim(value).isEmpty();
}

const char *kindName(Kind kind) {
    switch (kind) {
        case Kind::root:
            return "root";
        case Kind::detail:
            return "detail";
        case Kind::userDetail:
            return "userDetail";
        case Kind::create:
            return "create";
        case Kind::edit:
            return "edit";
    }
    return "root";
}

}  // namespace

ClientSupervisorRoute::ClientSupervisorRoute(QString section, ClientSupervisorRouteKind kind,
                                             std::optional<QString> entity, std::optional<QString> id,
                                             std::optional<QString> userId)
    : section_(std::move(section)),
      kind_(kind),
      entity_(std::move(entity)),
      id_(std::move(id)),
      userId_(std::move(userId)) {}

ClientSupervisorRoute ClientSupervisorRoute::root(const QString &section) {
    return {normalizeSection(section), Kind::root};
}

ClientSupervisorRoute ClientSupervisorRoute::create(const QString &section) {
    return {section, Kind::create};
}

ClientSupervisorRoute ClientSupervisorRoute::detail(const QString &section, const QString &id,
                                                    const QString &entity) {
    return {section, Kind::detail, entity, id};
}

ClientSupervisorRoute ClientSupervisorRoute::edit(const QString &section, const QString &id,
                                                  const QString &entity) {
    return {section, Kind::edit, entity, id};
}

ClientSupervisorRoute ClientSupervisorRoute::outboundCampaignCreate() {
    return create(Section::outboundCampaigns);
}

ClientSupervisorRoute ClientSupervisorRoute::outboundCampaignDetail(const QString &campaignId) {
    requireNonBlank(campaignId, "campaignId");
    return detail(Section::outboundCampaigns, campaignId, u"campaign"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::outboundCampaignEdit(const QString &campaignId) {
    requireNonBlank(campaignId, "campaignId");
    return edit(Section::outboundCampaigns, campaignId, u"campaign"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::inboundCampaignDetail(const QString &campaignId) {
    requireNonBlank(campaignId, "campaignId");
    return detail(Section::inboundCampaigns, campaignId, u"campaign"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::inboundCampaignEdit(const QString &campaignId) {
    requireNonBlank(campaignId, "campaignId");
    return edit(Section::inboundCampaigns, campaignId, u"campaign"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::taskDetail(const QString &queueId) {
    requireNonBlank(queueId, "queueId");
    return detail(Section::tasks, queueId, u"queue"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::taskEdit(const QString &queueId) {
    requireNonBlank(queueId, "queueId");
    return edit(Section::tasks, queueId, u"queue"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::groupNumberDetail(const QString &queueId) {
    return detail(Section::groupNumbers, requireNonBlank(queueId, "queueId"), u"group"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::departmentDetail(const QString &departmentId) {
    requireNonBlank(departmentId, "departmentId");
    return detail(Section::departments, departmentId, u"department"_s);
}

ClientSupervisorRoute ClientSupervisorRoute::userDetail(const QString &departmentId, const QString &userId) {
    requireNonBlank(departmentId, "departmentId");
    requireNonBlank(userId, "userId");
    return {Section::departments, Kind::userDetail, u"department"_s, departmentId, userId};
}

const ClientSupervisorRoute &ClientSupervisorRoute::fallback() {
    static const ClientSupervisorRoute route = root(Section::outboundCampaigns);
    return route;
}

const ClientSupervisorRoute &ClientSupervisorRoute::callLimitsEdit() {
    static const ClientSupervisorRoute route(Section::groupNumberLimits, Kind::edit);
    return route;
}

ClientSupervisorRoute ClientSupervisorRoute::fromApplicationRoute(const ClientApplicationRoute &route) {
    const auto section =
        normalizeSection(route.workspace() == supervisorWorkspace ? route.section() : std::nullopt);
    const auto &segments = route.segments();
    if (segments.isEmpty()) return root(section);
    const auto &grammar = *grammarOf(section);

    if (section == Section::groupNumberLimits && segments.size() == 1 && segments[0] == editWord)
        return callLimitsEdit();
    if (grammar.acceptsNew && segments.size() == 1 && segments[0] == newWord) return create(section);

    if (grammar.entity && segments.size() >= 2 && segments[0] == *grammar.entity && !isBlank(segments[1])) {
        const QString entity = *grammar.entity;
        const QString id = section == Section::groupNumbers ? text::trim(segments[1]) : segments[1];
        if (segments.size() == 2) return detail(section, id, entity);
        if (grammar.acceptsEdit && segments.size() == 3 && segments[2] == editWord)
            return edit(section, id, entity);
        if (section == Section::departments && segments.size() == 4 && segments[2] == userWord &&
            !isBlank(segments[3]))
            return {section, Kind::userDetail, entity, id, segments[3]};
    }
    return root(section);
}

ClientApplicationRoute ClientSupervisorRoute::normalizeApplicationRoute(const ClientApplicationRoute &route) {
    return fromApplicationRoute(route).toApplicationRoute();
}

QStringList ClientSupervisorRoute::segments() const {
    const QString entity = entity_.value_or(QString());
    const QString id = id_.value_or(QString());
    switch (kind_) {
        case Kind::root:
            return {};
        case Kind::create:
            return {newWord};
        case Kind::detail:
            return {entity, id};
        case Kind::edit:
            if (section_ == Section::groupNumberLimits) return {editWord};
            return {entity, id, editWord};
        case Kind::userDetail:
            return {u"department"_s, id, userWord, userId_.value_or(QString())};
    }
    return {};
}

ClientApplicationRoute ClientSupervisorRoute::toApplicationRoute() const {
    return {supervisorWorkspace, section_, segments()};
}

std::optional<ClientSupervisorRoute> ClientSupervisorRoute::parent() const {
    switch (kind_) {
        case Kind::root:
            return std::nullopt;
        case Kind::detail:
        case Kind::create:
            return root(section_);
        case Kind::edit:
            if (section_ == Section::groupNumberLimits) return root(section_);
            return ClientSupervisorRoute(section_, Kind::detail, entity_, id_);
        // The department's detail as departmentDetail builds it, without a check: the id was checked
        // when this route was made.
        case Kind::userDetail:
            return detail(Section::departments, id_.value_or(QString()), u"department"_s);
    }
    return std::nullopt;
}

QString ClientSupervisorRoute::toString() const {
    const auto optional = [](const std::optional<QString> &value) {
        return value ? ArgumentError::quoted(*value) : QStringLiteral("null");
    };
    return QStringLiteral("ClientSupervisorRoute(section: %1, kind: %2, entity: %3, id: %4, userId: %5)")
        .arg(section_, QLatin1String(kindName(kind_)), optional(entity_), optional(id_), optional(userId_));
}

std::size_t qHash(const ClientSupervisorRoute &route, std::size_t seed) {
    return qHashMulti(seed, route.section(), static_cast<int>(route.kind()), route.id().has_value(),
                      route.id().value_or(QString()), route.userId().has_value(),
                      route.userId().value_or(QString()));
}

}  // namespace vexo
