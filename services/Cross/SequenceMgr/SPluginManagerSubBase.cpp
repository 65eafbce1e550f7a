#include "SPluginManagerSubBase.h"

SPluginManagerSubBase* SPluginManagerSubBase::s_pSubBaseInstance = nullptr;
