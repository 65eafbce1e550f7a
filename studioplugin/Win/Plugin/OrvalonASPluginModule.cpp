// The module's exports: the one factory of its class and the unload test.
// (There is no class registry here: a host finds the module by its path.)
#include "COrvalonASPlugin.h"

#include <new>

extern "C" __attribute__((visibility("default"))) HRESULT OrvalonASPluginCreateInstance(const CLSID* clsid,
                                                                                        const IID* iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid == nullptr || !(*clsid == CLSID_ExtMGSample))
        return CLASS_E_CLASSNOTAVAILABLE;
    if (iid == nullptr)
        return E_POINTER;
    auto* plugin = new (std::nothrow) COrvalonASPlugin();
    if (plugin == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT result = plugin->QueryInterface(*iid, object);
    plugin->Release();
    return result;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return COrvalonASPlugin::LiveObjects() == 0 ? S_OK : S_FALSE;
}
