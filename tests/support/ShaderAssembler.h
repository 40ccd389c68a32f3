// The graphics tests' names for the platform's shader assembler
// (platform/extras/shaderasm/ShaderAssembler.h), which documents the rows.
#pragma once

#include "platform/extras/shaderasm/ShaderAssembler.h"

namespace qo_test {

using QEL::ShaderAsm::AssembleShader;
using QEL::ShaderAsm::CommentToken;
using QEL::ShaderAsm::CtabConstant;
using QEL::ShaderAsm::MakeFourCC;
using QEL::ShaderAsm::RegisterSet;
using QEL::ShaderAsm::SamplerKind;
using QEL::ShaderAsm::ShaderAssembler;

} // namespace qo_test
