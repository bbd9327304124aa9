// The save slots start at 0: this must run in a process where nothing switched a stage on.
#include <gtest/gtest.h>

#include "resources/buffers/render_states.h"
#include "tests/script/null_device_fixture.h"

TEST(ReflectionMappingFresh, OffWithoutOnSetsBothStatesToZero) {
    NullDeviceHolder device;
    device.device()->SetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device.device()->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 2);
    setReflectionMapping(2, 0);
    EXPECT_EQ(device.control().stageState(2, D3DTSS_TEXTURETRANSFORMFLAGS), 0u);
    EXPECT_EQ(device.control().stageState(2, D3DTSS_TEXCOORDINDEX), 0u);
}
