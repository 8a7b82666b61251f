#pragma once

// VexoSlider: a horizontal QSlider drawn by the kit's toolkit style, whose moves by the user (drag,
// click, keys) reach onChanged through invokeCallback; values set through setProps tell nobody.
//
//     auto *position = new VexoSlider({.maximum = 60'000, .value = 1'500, .onChanged = seekTo});

#include <QSlider>
#include <functional>

namespace vexo {

class VexoSlider : public QSlider {
    Q_OBJECT
public:
    struct Props {
        int maximum = 1;
        int value = 0;
        // None: the slider is disabled.
        std::function<void(int)> onChanged = {};
        QString key = {};
    };

    explicit VexoSlider(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

private:
    void userMoved(int value);

    Props props_;
    bool applying_ = false;
};

}  // namespace vexo
