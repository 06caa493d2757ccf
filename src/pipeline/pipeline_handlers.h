#pragma once

#include <QString>

#include "pipeline/output_rule.h"

namespace quorvane::shell {
class MainWindow;
}

namespace quorvane::pipeline {

// One received byte: its unit goes onto the receive field; a completed frame is decoded when
// six items stand before its end, shown, logged when the data log is on, and the field emptied.
void OnSerialByteReceived(shell::MainWindow& window, int value);

// Decodes a frame text into the clock fields and displays, then publishes the outputs.
// A text of fewer than six items changes nothing.
void DecodeFrame(shell::MainWindow& window, const QString& frameText);

// Decodes whatever the receive field holds, without the frame-end test.
void OnDecodeNowClicked(shell::MainWindow& window);

// The output record of the values the window holds now.
OutputRecord BuildOutputRecord(shell::MainWindow& window);

// Answers the client of the server's event with the current values as JSON.
void OnServerClientEvent(shell::MainWindow& window);

// The server could not listen on `port`: tells the operator with a box that closes itself.
void OnServerListenFailed(shell::MainWindow& window, int port);

}  // namespace quorvane::pipeline

namespace quorvane::shell {
using pipeline::OnDecodeNowClicked;
using pipeline::OnSerialByteReceived;
using pipeline::OnServerClientEvent;
using pipeline::OnServerListenFailed;
}  // namespace quorvane::shell
