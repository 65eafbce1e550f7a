// SMessageId: the identity of the source of per-document broadcast messages.
//
// An empty polymorphic class whose address is the identity: a document's
// project controller derives from it first (as its primary base), so the id
// of a message and the controller that sent it are the same pointer. Nothing
// is ever read through an id by the broadcaster; it is compared only.
#pragma once

class SMessageId {
public:
    virtual ~SMessageId() = default;

protected:
    SMessageId() = default;
    // A copy is a new source: nothing is copied.
    SMessageId(const SMessageId&) {}
    SMessageId& operator=(const SMessageId&) { return *this; }
};
