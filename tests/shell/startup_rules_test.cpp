#include "shell/startup_rules.h"

#include <gtest/gtest.h>

namespace quorvane::shell {
namespace {

TEST(OutputsCaptionAddition, NamesTheDirectoryAndTheFirstAddressWithThePort) {
    EXPECT_EQ(
        OutputsCaptionAddition(QStringLiteral("/opt/quorvane"),
                               {QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")}, 8180),
        QStringLiteral("\r\n文件存放目录：/opt/quorvane\r\nWEB获取地址：http://192.168.1.20:8180"));
    // A machine without any IPv4 address still shows where a local client finds the answer.
    EXPECT_EQ(
        OutputsCaptionAddition(QStringLiteral("/opt/quorvane"), {}, 8180),
        QStringLiteral("\r\n文件存放目录：/opt/quorvane\r\nWEB获取地址：http://127.0.0.1:8180"));
}

}  // namespace
}  // namespace quorvane::shell
