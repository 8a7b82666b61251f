#pragma once

// COM for the main thread as a single-threaded apartment, from before the UI toolkit starts (its
// OLE start-up then reuses the apartment) to the end of the run. The result of CoInitializeEx is
// not looked at: a thread that already has another apartment goes on with it.
//
//     ComApartment com;   // in main, before the QApplication

namespace vexo {

class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool initialised_ = false;
};

}  // namespace vexo
