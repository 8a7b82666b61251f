#include <gtest/gtest.h>

#include <QPushButton>

#include "apps/ui_gallery/gallery_events.h"

namespace vexo::gallery {
namespace {

// The states come from what a user does, so a stock button shows them as it would on screen.
TEST(GalleryEvents, AHoverAndAPressWithoutReleaseReachTheWidgetAsAUsersWould) {
    QPushButton button(QStringLiteral("Call"));
    button.resize(80, 28);
    hover(&button);
    EXPECT_TRUE(button.underMouse());
    EXPECT_FALSE(button.isDown());
    pressWithoutRelease(&button);
    EXPECT_TRUE(button.isDown());
}

}  // namespace
}  // namespace vexo::gallery
