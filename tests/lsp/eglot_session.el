;;; eglot_session.el --- Emacs's eglot drives the real `evkit lsp' -*- lexical-binding: t -*-
;; A second language client beside Neovim: eglot decodes a CR LF file to LF lines, so it shows whether
;; the server's edits follow the document as the client holds it. It formats a script, renames a flag
;; across two files and saves them; the files on disk must hold exactly the bytes worked out below.
;; Run by tests/lsp/eglot-session (emacs --batch); EVKIT names the executable, EVKIT_SCENARIO an empty
;; folder.

(require 'cl-lib)
(require 'eglot)

(defvar evkit-program (or (getenv "EVKIT") (error "EVKIT is not set")))
(defvar evkit-folder (file-name-as-directory (or (getenv "EVKIT_SCENARIO") (error "EVKIT_SCENARIO is not set"))))

(defun session-fail (format-string &rest arguments)
  (princ (concat "eglot session: " (apply #'format format-string arguments) "\n") #'external-debugging-output)
  (kill-emacs 1))

(defun session-write (name bytes)
  (let ((coding-system-for-write 'no-conversion))
    (write-region bytes nil (expand-file-name name evkit-folder))))

(defun session-bytes (name)
  (with-temp-buffer
    (set-buffer-multibyte nil)
    (let ((coding-system-for-read 'no-conversion))
      (insert-file-contents-literally (expand-file-name name evkit-folder)))
    (buffer-string)))

(defun session-expect-file (name expected)
  (let ((bytes (session-bytes name)))
    (unless (string= bytes expected)
      (session-fail "%s holds %S, not %S" name bytes expected))))

(define-derived-mode evscript-mode prog-mode "evscript")

;; 20.txt is to be formatted; 20.txt and 21.txt both use flag 5, which is renamed to 7.
(session-write "20.txt" "ADV\r\nBG  3\r\nFLAGSET 5,1\r\nGOTO 21\r\n")
(session-write "21.txt" "IF (FLAG(5) == 1)\r\nWAIT 1\r\nENDIF\r\n")

(setq eglot-sync-connect t
      eglot-autoshutdown nil
      make-backup-files nil
      auto-save-default nil)
(let ((coding-system-for-read 'cp932-dos))
  (find-file (expand-file-name "20.txt" evkit-folder)))
(evscript-mode)
(unless (eq (coding-system-eol-type buffer-file-coding-system) 1)
  (session-fail "20.txt was not read as a CR LF file: %S" buffer-file-coding-system))
(eglot '(evscript-mode) (cons 'transient evkit-folder) 'eglot-lsp-server (list evkit-program "lsp") "evscript")
(let ((waited 0))
  (while (and (not (eglot-current-server)) (< waited 100))
    (accept-process-output nil 0.1)
    (setq waited (1+ waited))))
(unless (eglot-current-server)
  (session-fail "the server did not connect"))

;; Formatting: the buffer holds LF lines; saving writes them back as CR LF.
(eglot-format-buffer)
(save-buffer)
(session-expect-file "20.txt" "ADV\r\nBG 3\r\nFLAGSET 5, 1\r\nGOTO 21\r\n")

;; Rename flag 5 on its number in FLAGSET, then save every changed file.
(goto-char (point-min))
(forward-line 2)
(search-forward "5")
(backward-char)
;; eglot asks before it edits several files: the answer is yes.
(cl-letf (((symbol-function 'y-or-n-p) (lambda (&rest _) t)))
  (eglot-rename "7"))
(let ((coding-system-for-read 'cp932-dos))
  (save-some-buffers t))
(session-expect-file "20.txt" "ADV\r\nBG 3\r\nFLAGSET 7, 1\r\nGOTO 21\r\n")
(session-expect-file "21.txt" "IF (FLAG(7) == 1)\r\nWAIT 1\r\nENDIF\r\n")

(princ "eglot session: passed\n")
(kill-emacs 0)
