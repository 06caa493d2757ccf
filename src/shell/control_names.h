#pragma once

#include <QStringView>

// The names by which every part of the program addresses the controls and components of the
// main window.
namespace quorvane::names {

inline constexpr QStringView MainWindow = u"MainWindow";
inline constexpr QStringView 按钮1 = u"按钮1";
inline constexpr QStringView 按钮2 = u"按钮2";
inline constexpr QStringView 按钮3 = u"按钮3";
inline constexpr QStringView 按钮4 = u"按钮4";
inline constexpr QStringView 按钮5 = u"按钮5";
inline constexpr QStringView 按钮8 = u"按钮8";
inline constexpr QStringView 按钮9 = u"按钮9";
inline constexpr QStringView 分组框1 = u"分组框1";
inline constexpr QStringView 分组框2 = u"分组框2";
inline constexpr QStringView 节时间 = u"节时间";
inline constexpr QStringView 二十四秒时间 = u"二十四秒时间";
inline constexpr QStringView 状态条1 = u"状态条1";
inline constexpr QStringView 标签1 = u"标签1";
inline constexpr QStringView 组合框1 = u"组合框1";
inline constexpr QStringView 标签8 = u"标签8";
inline constexpr QStringView 选择框1 = u"选择框1";
inline constexpr QStringView 选择框2 = u"选择框2";
inline constexpr QStringView 选择框3 = u"选择框3";
inline constexpr QStringView 选择框4 = u"选择框4";
inline constexpr QStringView 选择框5 = u"选择框5";
inline constexpr QStringView 选择框6 = u"选择框6";
inline constexpr QStringView 标签7 = u"标签7";
inline constexpr QStringView 端口1 = u"端口1";
inline constexpr QStringView 服务器1 = u"服务器1";
inline constexpr QStringView 编辑框1 = u"编辑框1";
inline constexpr QStringView 透明标签1 = u"透明标签1";
inline constexpr QStringView 编辑框2 = u"编辑框2";
inline constexpr QStringView 编辑框3 = u"编辑框3";
inline constexpr QStringView 场分 = u"场分";
inline constexpr QStringView 场秒 = u"场秒";
inline constexpr QStringView 场跑秒 = u"场跑秒";
inline constexpr QStringView 标签2 = u"标签2";
inline constexpr QStringView 标签9 = u"标签9";
inline constexpr QStringView 标签10 = u"标签10";
inline constexpr QStringView 进攻秒 = u"进攻秒";
inline constexpr QStringView 进攻跑秒 = u"进攻跑秒";
inline constexpr QStringView 标签3 = u"标签3";
inline constexpr QStringView 编辑框4 = u"编辑框4";

}  // namespace quorvane::names
