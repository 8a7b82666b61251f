#include "vexo_calling_integration/vexo_calling_sound_source.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using audio::AudioSource;

TEST(VexoCallingSoundSource, ClassifiesAPath) {
    struct Case {
        const char *path;
        std::optional<AudioSource> source;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"sounds/x.mp3", AudioSource::asset("sounds/x.mp3")},
             {"assets/sounds/x.mp3", AudioSource::asset("sounds/x.mp3")},
             {"my/assets/x.mp3", AudioSource::asset("my/assets/x.mp3")},
             {"C:\\a", AudioSource::localFile("C:\\a")},
             {"c:/a", AudioSource::localFile("c:/a")},
             {"/a", AudioSource::localFile("/a")},
             {"C:a", AudioSource::asset("C:a")},
             {"file:///a", AudioSource::localFile("/a")},
             {"https://h/a", AudioSource::url(QUrl("https://h/a"))},
             {"http://h/a", AudioSource::url(QUrl("http://h/a"))},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.path);
        const auto source = vexoCallingSoundSource(c.path);
        ASSERT_EQ(source.has_value(), c.source.has_value());
        if (source) {
            EXPECT_EQ(source->toString(), c.source->toString());
        }
    }
}

}  // namespace
}  // namespace vexo
