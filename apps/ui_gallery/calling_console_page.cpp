// The call console's cards and call area at the width of the host's calling pane: an active call, a
// held one with its hold time, one the far end holds, a CRM call that can no longer be held, a call
// waiting for its hold, and the call area with two calls, with three in a wider pane, and with none.

#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "vexo_calling_widget/call_area.h"
#include "vexo_calling_widget/call_card.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"

namespace vexo::gallery {

namespace {

constexpr int paneWidth = 340;
constexpr int cardWidth = paneWidth - 24;

const DateTime &holdStart() {
    static const DateTime start = DateTime::utc(2026, 3, 2, 9, 0, 0);
    return start;
}

// A fixed clock, so that the hold timers read the same in every run.
const VexoValueNotifier<DateTime> &galleryClock() {
    static const VexoValueNotifier<DateTime> clock{DateTime::utc(2026, 3, 2, 9, 1, 5)};
    return clock;
}

VexoCallCardSnapshot activeCard() {
    return {.callId = CallId(QStringLiteral("active")),
            .direction = CallDirection::incoming,
            .state = CallState::active,
            .title = QStringLiteral("Анна Петрова"),
            .connectedAt = holdStart(),
            .canHangup = true,
            .canToggleHold = true,
            .displayInfo = {.displayName = QStringLiteral("Анна Петрова"),
                            .phone = QStringLiteral("+7 912 345-67-89"),
                            .queueName = QStringLiteral("Поддержка")}};
}

VexoCallCardSnapshot heldCard() {
    return {.callId = CallId(QStringLiteral("held")),
            .direction = CallDirection::outgoing,
            .state = CallState::held,
            .title = QStringLiteral("Иван Сидоров"),
            .connectedAt = holdStart(),
            .canHangup = true,
            .canToggleHold = true,
            .displayInfo = {.phone = QStringLiteral("+7 495 123-45-67"),
                            .queueName = QStringLiteral("Продажи"),
                            .campaignName = QStringLiteral("Весна"),
                            .campaignDirection = VexoCampaignDirection::outbound}};
}

VexoCallCardSnapshot remotelyHeldCard() {
    return {.callId = CallId(QStringLiteral("remote")),
            .direction = CallDirection::incoming,
            .state = CallState::active,
            .title = QStringLiteral("Ольга Кузнецова"),
            .connectedAt = holdStart(),
            .remotelyHeld = true,
            .canHangup = true,
            .displayInfo = {.phone = QStringLiteral("+7 903 000-11-22")}};
}

VexoCallCardSnapshot restrictedCard() {
    return {.callId = CallId(QStringLiteral("crm")),
            .direction = CallDirection::outgoing,
            .state = CallState::active,
            .title = QStringLiteral("ООО «Ромашка»"),
            .statusLabel = QStringLiteral("активен"),
            .connectedAt = holdStart(),
            .canHangup = true,
            .displayInfo = {.transferredByName = QStringLiteral("Мария Иванова")},
            .purpose = VexoCallPurpose::crm};
}

VexoCallCardSnapshot holdingCard() {
    VexoCallCardSnapshot card = activeCard();
    card.callId = CallId(QStringLiteral("holding"));
    card.state = CallState::holding;
    card.canToggleHold = false;
    return card;
}

VexoCallingTimingSnapshot timing() {
    return {.sessionStartedAt = holdStart(),
            .holdStartedAt = {{CallId(QStringLiteral("held")), holdStart()}}};
}

QWidget *card(const VexoCallCardSnapshot &snapshot) {
    auto *widget = new CallCard({.card = snapshot,
                                 .timing = timing(),
                                 .clock = &galleryClock(),
                                 .onActivate = [] {},
                                 .onHangup = [] {}});
    widget->setFixedSize(cardWidth, widget->heightForWidth(cardWidth));
    return widget;
}

QWidget *area(std::vector<VexoCallCardSnapshot> cards, int height, int width = paneWidth) {
    auto *widget = new CallArea({.cards = std::move(cards),
                                 .timing = timing(),
                                 .clock = &galleryClock(),
                                 .onActivate = [](const CallId &) {},
                                 .onHangup = [](const CallId &) {}});
    widget->setFixedSize(width, height);
    return widget;
}

}  // namespace

std::vector<GallerySpecimen> callingConsoleSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const std::pair<const char *, VexoCallCardSnapshot> cards[] = {{"card_active", activeCard()},
                                                                   {"card_held", heldCard()},
                                                                   {"card_remotely_held", remotelyHeldCard()},
                                                                   {"card_restricted", restrictedCard()}};
    for (const auto &[name, snapshot] : cards)
        specimens.push_back({QString::fromLatin1(name), specimenFrame(theme, card(snapshot))});
    // The spinner turns with the clock: shown, never compared.
    specimens.push_back({QStringLiteral("card_holding"), specimenFrame(theme, card(holdingCard())), false});
    specimens.push_back({QStringLiteral("call_area_active_and_held"),
                         specimenFrame(theme, area({activeCard(), heldCard()}, 240))});
    // A wider pane than the host's: the cards grow with it, the menu stays at the right edge.
    specimens.push_back(
        {QStringLiteral("call_area_wide"),
         specimenFrame(theme, area({activeCard(), heldCard(), remotelyHeldCard()}, 320, 500))});
    specimens.push_back({QStringLiteral("call_area_empty"), specimenFrame(theme, area({}, 200))});
    return specimens;
}

}  // namespace vexo::gallery
