#pragma once

namespace quorvane::shell {

// Gives the program's windows skin `number`, 1 to 33; any other number attaches none.
void ApplySkin(int number);

// Makes the skin engine ready before a skin is attached. The engine is compiled into the
// program, so there is no library file to put in place: getting ready means remembering the
// look the application has without a skin.
void EnsureSkinEngineLibrary();

// The skin engine: attaches the skin held in `bytes` to the whole application; a null or
// empty block, or one the engine cannot read, leaves the application without a skin.
void AttachSkinResource(const char* bytes, int byteCount);

}  // namespace quorvane::shell
