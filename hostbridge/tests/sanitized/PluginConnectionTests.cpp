// The lifetimes of a connection with the Premiere Pro/Premiere Elements/After
// Effects plug-in, run under the sanitizers: a host that goes away ends the
// plug-in state once, on the message thread, and an ended connection's
// disconnect never reaches a newer connection.
#include "PipeTestSupport.h"
#include "PluginManagerTestSupport.h"
#include "SAdobePluginController.h"
#include "WDesktop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace tf::test {
namespace {

class PluginConnectionTest : public PluginManagerFixture {};

TEST_F(PluginConnectionTest, AHostThatGoesAwayEndsThePluginStateOnTheMessageThreadOnce)
{
    PluginHostPeer peer({"--host", "3"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerAdobe);
    ASSERT_EQ(manager->GetPluginType(), kPlugInAfterEffects);
    peer.Stop(SIGKILL);
    // The pipe thread clears only the connected flag; the rest waits for the message thread.
    ASSERT_TRUE(WDesktop::WaitUntil([] { return !SAdobePluginController::GetConnected(); }, 5000));
    EXPECT_EQ(manager->GetPluginType(), kPlugInAfterEffects);
    EXPECT_TRUE(PumpUntil([&] { return manager->GetPluginType() == kPlugInNone; }));
    // Once only: a plug-in type set afterwards stays.
    manager->SetPluginType(kPlugInPremierePro);
    Pump(300);
    EXPECT_EQ(manager->GetPluginType(), kPlugInPremierePro);
    EXPECT_NE(manager->GetAdobePluginController(), nullptr);
}

TEST_F(PluginConnectionTest, AnEndedConnectionNeverResetsANewerOne)
{
    SPluginManager* manager = SPluginManager::Get();
    {
        PluginHostPeer old({"--host", "2"});
        ASSERT_TRUE(old.Ready()) << old.ReadyLine();
        manager->CreateCommunication(kPluginControllerAdobe);
        ASSERT_EQ(manager->GetPluginType(), kPlugInPremierePro);
        old.Stop(SIGKILL);
        ASSERT_TRUE(WDesktop::WaitUntil([] { return !SAdobePluginController::GetConnected(); }, 5000));
    }
    // The old connection's disconnect is still waiting when a new host connects.
    PluginHostPeer newer({"--host", "1"});
    ASSERT_TRUE(newer.Ready()) << newer.ReadyLine();
    manager->CreateCommunication(kPluginControllerAdobe);
    ASSERT_EQ(manager->GetPluginType(), kPlugInPremiereElements);
    Pump(300);
    EXPECT_EQ(manager->GetPluginType(), kPlugInPremiereElements);
    EXPECT_TRUE(SAdobePluginController::GetConnected());

    // A closed connection: its host going away afterwards changes nothing.
    manager->CloseConnection(kPluginControllerAdobe);
    manager->SetPluginType(kPlugInPremierePro);
    newer.Stop(SIGKILL);
    Pump(300);
    EXPECT_EQ(manager->GetPluginType(), kPlugInPremierePro);
}

} // namespace
} // namespace tf::test
