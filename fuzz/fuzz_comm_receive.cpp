// The serial object's receive path on the scripted port library and virtual time. The input
// is the script: pieces of bytes arriving at arbitrary virtual times, and GetData calls in
// between. Every byte the library hands over comes out of GetData exactly once and in order
// (up to the receive buffer's bound), and OnComm never comes without a block.
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FakeSerialLibrary.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace {

using kx72::ByteArray;

class WatchedLibrary : public kx72::test::FakeSerialLibrary {
public:
    using FakeSerialLibrary::FakeSerialLibrary;
    int sio_read(int port, std::uint8_t* buffer, int maxCount) override {
        const int n = FakeSerialLibrary::sio_read(port, buffer, maxCount);
        if (n > maxCount) std::abort();
        for (int i = 0; i < n; ++i) {
            if (expected.size() < static_cast<std::size_t>(kx72::cComm::kRecvBufSize))
                expected.push_back(buffer[i]);
        }
        if (n > 0) takenSinceOnComm = true;
        return n;
    }
    ByteArray expected;
    bool takenSinceOnComm = false;
};

void CheckGetData(kx72::cComm& comm, WatchedLibrary& lib) {
    const ByteArray got = comm.GetData();
    if (lib.expected.empty()) {
        if (got.size() != 1) std::abort();
    } else if (got != lib.expected) {
        std::abort();
    }
    lib.expected.clear();
    if (comm.DataLen() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_comm_receive";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    kx72::test::VirtualTime time(0xFFFFF000u);  // close to the tick wrap
    WatchedLibrary lib(time);
    lib.setOpenable(1);
    auto timer = time.createTimer();
    kx72::cComm comm(lib, time);
    comm.InitObject(*timer);
    if (comm.OpenComm(1, 9600) != 0) std::abort();

    QObject::connect(&comm, &kx72::cComm::OnComm, [&] {
        if (!lib.takenSinceOnComm) std::abort();
        lib.takenSinceOnComm = false;
    });

    std::uint8_t counter = 0;
    std::size_t i = 0;
    while (i + 2 < size) {
        const std::uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
        i += 3;
        switch (op % 4) {
            case 0:  // a piece of a bytes (times 64 when b's top bit is set), b % 128 ms later
            case 1: {
                const std::size_t len = (b & 0x80) ? std::size_t(a) * 64 : a;
                ByteArray piece(len);
                for (auto& byte : piece) byte = counter++;
                lib.deliver(1, time.now() + (b & 0x7F), piece);
                break;
            }
            case 2:
                time.advance(std::uint64_t(a) * 4 + (b % 4));
                break;
            case 3:
                CheckGetData(comm, lib);
                break;
        }
    }
    time.advance(1000);
    CheckGetData(comm, lib);
    comm.CloseComm();
    return 0;
}
