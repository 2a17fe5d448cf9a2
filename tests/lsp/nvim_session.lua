-- Neovim's own LSP client drives the real `evkit lsp`: a faulty script gets the checker's diagnostics,
-- hover and completion answer, a GOTO leads into another file, and a flag is renamed in both files but
-- not to a flag in use. A third script gets the findings across files and loses one when the script it
-- names is opened; its quick fixes mend a name and a full-width space, and the hover knows the command of
-- the refused line. Last, a script ID is renamed with its file.
-- Run by tests/lsp/nvim-session (headless); EVKIT names the executable, EVKIT_SCENARIO an empty folder.
local evkit = assert(os.getenv('EVKIT'), 'EVKIT is not set')
local folder = assert(os.getenv('EVKIT_SCENARIO'), 'EVKIT_SCENARIO is not set')

local function fail(what)
  io.stderr:write('nvim session: ' .. what .. '\n')
  vim.cmd('cquit 1')
end

local function check(condition, what)
  if not condition then
    fail(what)
  end
end

local function write(name, bytes)
  local file = assert(io.open(folder .. '/' .. name, 'wb'))
  file:write(bytes)
  file:close()
end

-- 20.txt: BG 300 is E237 on its second line; it sets flag 5 and goes to 21. 21.txt tests flag 5 and
-- says "あ" (CP932 82 A0).
write('20.txt', 'ADV\r\nBG 300\r\nFLAGSET 5, 1\r\nGOTO 21\r\n')
write('21.txt', 'IF (FLAG(5) == 1)\r\nWAIT 1\r\nENDIF\r\nMSG "\130\160"\r\n')
-- 22.txt: "wait" is E239 (did you mean WAIT), the full-width space of BG (CP932 81 40) E115, flag 9 is
-- set, and GOTO 23 leads to no script (W020).
write('22.txt', 'ADV\r\nwait 1\r\nBG\129\064' .. '3\r\nFLAGSET 9, 1\r\nGOTO 23\r\n')

vim.o.fileencodings = 'ucs-bom,cp932'
vim.cmd('edit ' .. folder .. '/20.txt')
local first = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = 'evkit',
  cmd = {evkit, 'lsp'},
  root_dir = folder,
  workspace_folders = {{uri = vim.uri_from_fname(folder), name = 'scenario'}},
})
check(client_id ~= nil, 'the client did not start')
vim.lsp.buf_attach_client(first, client_id)
local client
check(vim.wait(5000, function()
  client = vim.lsp.get_client_by_id(client_id)
  return client ~= nil and client.initialized
end), 'the server was not initialized')

-- Diagnostics: one error, E237 at the number of BG 300 (line 1, column 3, 0-based), from evkit.
check(vim.wait(5000, function() return #vim.diagnostic.get(first) > 0 end), 'no diagnostics came')
local diagnostics = vim.diagnostic.get(first)
check(#diagnostics == 1, 'one diagnostic was expected, got ' .. #diagnostics)
local diagnostic = diagnostics[1]
local code = diagnostic.code or (diagnostic.user_data and diagnostic.user_data.lsp and diagnostic.user_data.lsp.code)
check(code == 'E237', 'the diagnostic is not E237: ' .. vim.inspect(diagnostic))
check(diagnostic.lnum == 1 and diagnostic.col == 3, 'E237 is not at 1:3: ' .. vim.inspect(diagnostic))
check(diagnostic.source == 'evkit', 'the diagnostic is not evkit\'s')

local function at(buffer, line, character)
  return {textDocument = {uri = vim.uri_from_bufnr(buffer)}, position = {line = line, character = character}}
end

local function ask(method, params, buffer)
  local answer, err = client.request_sync(method, params, 5000, buffer)
  check(answer ~= nil and answer.err == nil, method .. ' failed: ' .. vim.inspect(err or (answer and answer.err)))
  return answer.result
end

-- Hover on the command BG.
local hover = ask('textDocument/hover', at(first, 1, 0), first)
check(hover ~= nil and hover.contents.value:find('BG', 1, true) ~= nil, 'hover: ' .. vim.inspect(hover))

-- Completion after GOTO: the scripts of the folder, 20 and 21.
local completion = ask('textDocument/completion', at(first, 3, 5), first)
local labels = {}
for _, item in ipairs(completion.items) do
  labels[item.label] = true
end
check(labels['20'] and labels['21'], 'completion after GOTO: ' .. vim.inspect(completion))

-- Go to the definition of GOTO 21: 21.txt opens.
local locations = ask('textDocument/definition', at(first, 3, 6), first)
check(#locations == 1, 'definition: ' .. vim.inspect(locations))
vim.lsp.util.jump_to_location(locations[1], 'utf-16')
local second = vim.api.nvim_get_current_buf()
check(vim.api.nvim_buf_get_name(second):match('21%.txt$') ~= nil, 'the definition did not open 21.txt')
check(vim.api.nvim_buf_get_lines(second, 3, 4, true)[1] == 'MSG "あ"', '21.txt was not read as CP932')
vim.lsp.buf_attach_client(second, client_id)

-- Rename flag 5 to 6 from 20.txt: both files change.
local edit = ask('textDocument/rename', vim.tbl_extend('force', at(first, 2, 8), {newName = '6'}), first)
vim.lsp.util.apply_workspace_edit(edit, 'utf-16')
check(vim.api.nvim_buf_get_lines(first, 2, 3, true)[1] == 'FLAGSET 6, 1', 'rename in 20.txt')
check(vim.api.nvim_buf_get_lines(second, 0, 1, true)[1] == 'IF (FLAG(6) == 1)', 'rename in 21.txt')

-- Flag 6 cannot become 9: 22.txt sets flag 9.
local refused = client.request_sync('textDocument/rename', vim.tbl_extend('force', at(first, 2, 8), {newName = '9'}), 5000, first)
check(refused ~= nil and refused.err ~= nil and refused.err.message:find('flag 9 is already in use', 1, true) ~= nil,
  'the rename to a flag in use was not refused: ' .. vim.inspect(refused))

local function codes(buffer)
  local found = {}
  for _, each in ipairs(vim.diagnostic.get(buffer)) do
    table.insert(found, each.code or each.user_data.lsp.code)
  end
  table.sort(found)
  return table.concat(found, ' ')
end

vim.cmd('edit ' .. folder .. '/22.txt')
local third = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(third, client_id)
check(vim.wait(5000, function() return codes(third) == 'E115 E239 W020' end),
  '22.txt did not get E115, E239 and W020: ' .. codes(third))

-- The hover on BG of the line the compiler refuses.
hover = ask('textDocument/hover', at(third, 2, 0), third)
check(hover ~= nil and hover.contents.value:find('### `BG`', 1, true) ~= nil, 'hover on a refused line: ' .. vim.inspect(hover))

local function fix(line, expected)
  local actions = ask('textDocument/codeAction', {
    textDocument = {uri = vim.uri_from_bufnr(third)},
    range = {start = {line = line, character = 0}, ['end'] = {line = line, character = 0}},
    context = {diagnostics = {}},
  }, third)
  check(#actions == 1, 'one quick fix on line ' .. line .. ': ' .. vim.inspect(actions))
  vim.lsp.util.apply_workspace_edit(actions[1].edit, 'utf-16')
  check(vim.api.nvim_buf_get_lines(third, line, line + 1, true)[1] == expected, 'the fix of line ' .. line)
end
fix(1, 'WAIT 1')
check(vim.wait(5000, function() return codes(third) == 'E115 W020' end), 'after the first fix: ' .. codes(third))
fix(2, 'BG 3')
check(vim.wait(5000, function() return codes(third) == 'W020' end), 'after the second fix: ' .. codes(third))

-- 23.txt is opened in the editor: 22.txt's GOTO 23 leads somewhere now.
write('23.txt', 'GOTO 22\r\n')
vim.cmd('edit ' .. folder .. '/23.txt')
vim.lsp.buf_attach_client(vim.api.nvim_get_current_buf(), client_id)
check(vim.wait(5000, function() return codes(third) == '' end), 'W020 stayed on 22.txt: ' .. codes(third))

-- Script 21 becomes 25: the GOTO of 20.txt, and 21.txt is renamed 25.txt.
edit = ask('textDocument/rename', vim.tbl_extend('force', at(first, 3, 5), {newName = '25'}), first)
vim.lsp.util.apply_workspace_edit(edit, 'utf-16')
check(vim.api.nvim_buf_get_lines(first, 3, 4, true)[1] == 'GOTO 25', 'the script rename in 20.txt')
check(vim.loop.fs_stat(folder .. '/25.txt') ~= nil and vim.loop.fs_stat(folder .. '/21.txt') == nil,
  '21.txt was not renamed 25.txt')

vim.lsp.stop_client(client_id)
io.stdout:write('nvim session: passed\n')
vim.cmd('qall!')
