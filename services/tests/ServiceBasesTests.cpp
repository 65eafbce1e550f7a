#include "SControlBarBase.h"
#include "SPluginManagerSubBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ControlBarBaseTest, TheInstanceIsKnownOnlyWhileItExists)
{
    EXPECT_EQ(SControlBarBase::Get(), nullptr);
    {
        auto bar = std::make_unique<SControlBarBase>();
        EXPECT_EQ(SControlBarBase::Get(), bar.get());
        EXPECT_EQ(bar->GetCurrentWidth(), 0);
        EXPECT_EQ(bar->GetWideLayoutMinimum(), 0);
        EXPECT_EQ(bar->GetCurrentSoundEngine(), nullptr);
    }
    EXPECT_EQ(SControlBarBase::Get(), nullptr);
}

// A plug-in manager that overrides only what it must.
class MinimalPluginManager : public SPluginManagerSubBase {
public:
    MinimalPluginManager() { s_pSubBaseInstance = this; }
    MinimalPluginManager(const MinimalPluginManager& other) : SPluginManagerSubBase(other) {}
    ~MinimalPluginManager() override
    {
        if (s_pSubBaseInstance == this)
            s_pSubBaseInstance = nullptr;
    }
    void CreateCommunication(ePluginControllerType) override {}
    void CloseConnection(ePluginControllerType) override {}
    ePlugInType GetPluginType() override { return kPlugInVegas; }
    void SetPluginType(ePlugInType) override {}
    void SetRunningState(bool) override {}
    bool IsRunning() const override { return false; }
};

TEST(PluginManagerSubBaseTest, DefaultsReportNoActivePluginAndCopiesKeepTheTimelineFlag)
{
    EXPECT_EQ(SPluginManagerSubBase::GetExistingInstance(), nullptr);
    MinimalPluginManager manager;
    EXPECT_EQ(SPluginManagerSubBase::GetExistingInstance(), &manager);
    EXPECT_EQ(manager.ActivePlugin(), kPlugInNone);
    EXPECT_FALSE(manager.IsPluginActive());
    EXPECT_FALSE(manager.IsPluginActiveForZV());
    EXPECT_FALSE(manager.ExportPluginToTempesto());
    EXPECT_FALSE(manager.IsUsingTimeline());
    manager.SetUsingTimeline(true);
    MinimalPluginManager copy(manager);
    EXPECT_TRUE(copy.IsUsingTimeline());
}

} // namespace
