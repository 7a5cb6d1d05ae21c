#pragma once
// SendDataSource: how engines and the port controller take the send data editor's contents. The
// editor lives on the user-interface thread while periodic sends read it from engine threads, so
// an implementation hands out a consistent copy (a mutex-guarded buffer, or a blocking call into
// the user-interface thread). Thread-safe.
#include "platform/Bytes.h"

#include <mutex>

namespace wirelisk::engine {

class SendDataSource {
public:
    virtual ~SendDataSource() = default;
    virtual Bytes sendDataCopy() = 0;
};

// The plain form: a buffer behind a mutex.
class SharedSendData : public SendDataSource {
public:
    explicit SharedSendData(Bytes initial = {}) : data_(std::move(initial)) {}
    Bytes sendDataCopy() override
    {
        std::lock_guard lock(mutex_);
        return data_;
    }
    void replace(Bytes data)
    {
        std::lock_guard lock(mutex_);
        data_ = std::move(data);
    }

private:
    std::mutex mutex_;
    Bytes data_;
};

} // namespace wirelisk::engine
