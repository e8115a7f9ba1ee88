// Temporary start page: asks the core for "bootstrap" and shows what comes back.
const status = document.getElementById('status');
const answer = document.getElementById('answer');

try {
  const result = await window.__THORNVALE__.invoke('bootstrap');
  status.textContent = 'bootstrap a répondu :';
  answer.textContent = JSON.stringify(result, null, 2);
} catch (error) {
  status.textContent = 'bootstrap a échoué :';
  answer.textContent = String(error);
  answer.classList.add('error');
}
