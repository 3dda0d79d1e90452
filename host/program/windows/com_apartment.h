#pragma once

namespace quorlin::host::windows {

// COM for the calling thread as a single-threaded apartment, for as long as the object
// lives. The program enters it on the UI thread before Qt starts: Qt's Windows platform
// plugin then calls OleInitialize, which asks for the same apartment and succeeds (an
// earlier multithreaded apartment would make it fail, and with it drag and drop and the
// clipboard). Each successful initialisation is balanced by one uninitialisation.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // False when the thread was already in another apartment; COM then stays as it was.
    bool entered() const { return entered_; }

private:
    bool entered_ = false;
};

} // namespace quorlin::host::windows
