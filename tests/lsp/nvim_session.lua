-- Neovim's own LSP client drives the real `evkit lsp`: a faulty script gets the checker's diagnostics,
-- hover and completion answer, a GOTO leads into another file, and a flag is renamed in both files.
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

vim.lsp.stop_client(client_id)
io.stdout:write('nvim session: passed\n')
vim.cmd('qall!')
