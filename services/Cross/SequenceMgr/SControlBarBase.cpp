#include "SControlBarBase.h"

SControlBarBase* SControlBarBase::s_pInstance = nullptr;

SControlBarBase::SControlBarBase()
{
    s_pInstance = this;
}

SControlBarBase::~SControlBarBase()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}
