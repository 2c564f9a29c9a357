#include "App/Model/Background.h"

namespace quill::detail {

ReturnAddress::~ReturnAddress() = default;

void ReturnAddress::open(QObject* context) {
    std::lock_guard lock(mutex_);
    context_ = context;
    std::weak_ptr<ReturnAddress> weak = weak_from_this();
    // Direct: runs in the context's destructor, before Qt drops the events posted to it.
    destroyed_ = QObject::connect(context, &QObject::destroyed, [weak] {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            self->context_ = nullptr;
        }
    });
}

void ReturnAddress::post() {
    std::lock_guard lock(mutex_);
    if (!context_) return;
    QMetaObject::invokeMethod(
        context_, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

void ReturnAddress::close() {
    QObject::disconnect(destroyed_);
}

} // namespace quill::detail
