// An empty polymorphic base of the drawing states that movie views keep.
#pragma once

class SDrawState {
public:
    virtual ~SDrawState() = default;
};
