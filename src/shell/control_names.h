/*
 * Holds each name as a QString whose text is exactly its identifier, so code can look a control up
 * by the same spelling it uses in source. Being inline variables, each name is one object shared
 * by every file that includes this header.
 */
#pragma once

#include <QString>

// The names by which every part of the program addresses the controls and components of the
// main window and the device-model dialog.
namespace quorvane::names {

// A DefinedWindow built under a window name takes it as its object name and finds itself under it,
// and also under the empty name, in its control lookup.
inline const QString MainWindow = QStringLiteral("MainWindow");
// Lookup compares names exactly, so each of these must match, character for character, the name
// under which its control was registered.
inline const QString 按钮1 = QStringLiteral("按钮1");
inline const QString 按钮2 = QStringLiteral("按钮2");
inline const QString 按钮3 = QStringLiteral("按钮3");
inline const QString 按钮4 = QStringLiteral("按钮4");
inline const QString 按钮5 = QStringLiteral("按钮5");
inline const QString 按钮8 = QStringLiteral("按钮8");
inline const QString 按钮9 = QStringLiteral("按钮9");
inline const QString 分组框1 = QStringLiteral("分组框1");
inline const QString 分组框2 = QStringLiteral("分组框2");
inline const QString 节时间 = QStringLiteral("节时间");
inline const QString 二十四秒时间 = QStringLiteral("二十四秒时间");
inline const QString 状态条1 = QStringLiteral("状态条1");
inline const QString 标签1 = QStringLiteral("标签1");
inline const QString 组合框1 = QStringLiteral("组合框1");
inline const QString 标签8 = QStringLiteral("标签8");
inline const QString 选择框1 = QStringLiteral("选择框1");
inline const QString 选择框2 = QStringLiteral("选择框2");
inline const QString 选择框3 = QStringLiteral("选择框3");
inline const QString 选择框4 = QStringLiteral("选择框4");
inline const QString 选择框5 = QStringLiteral("选择框5");
inline const QString 选择框6 = QStringLiteral("选择框6");
inline const QString 标签7 = QStringLiteral("标签7");
inline const QString 端口1 = QStringLiteral("端口1");
inline const QString 服务器1 = QStringLiteral("服务器1");
inline const QString 编辑框1 = QStringLiteral("编辑框1");
inline const QString 透明标签1 = QStringLiteral("透明标签1");
inline const QString 编辑框2 = QStringLiteral("编辑框2");
inline const QString 编辑框3 = QStringLiteral("编辑框3");
inline const QString 场分 = QStringLiteral("场分");
inline const QString 场秒 = QStringLiteral("场秒");
inline const QString 场跑秒 = QStringLiteral("场跑秒");
inline const QString 标签2 = QStringLiteral("标签2");
inline const QString 标签9 = QStringLiteral("标签9");
inline const QString 标签10 = QStringLiteral("标签10");
inline const QString 进攻秒 = QStringLiteral("进攻秒");
inline const QString 进攻跑秒 = QStringLiteral("进攻跑秒");
inline const QString 标签3 = QStringLiteral("标签3");
inline const QString 编辑框4 = QStringLiteral("编辑框4");

// Names from here on follow the dialog's window name, as those above follow MainWindow; nothing in
// the strings ties a name to its window.
inline const QString DeviceModelDialog = QStringLiteral("DeviceModelDialog");
inline const QString 单选框1 = QStringLiteral("单选框1");
inline const QString 单选框2 = QStringLiteral("单选框2");
inline const QString 图片框1 = QStringLiteral("图片框1");
inline const QString 图片框2 = QStringLiteral("图片框2");

}  // namespace quorvane::names
